// Builders of the model's own errors: localized messages with arguments, "TraceLevel" = 1.
#pragma once

#include <cstdint>
#include <vector>

#include "core/common/error.h"
#include "core/common/message_keys.h"
#include "core/common/string.h"

namespace Mek::Detail {

// The localized text of `key` with "{N}" replaced by args[N]; empty while no texts are
// loaded.
Common::String FormatMessage(Common::MessageKey key, const std::vector<Common::String>& args);

// Every error that the model's own helpers build has the field list "TraceLevel,$module"
// and is made at the location given (ERROR_LOCATION or ERROR_LOCATION_AT of the raising
// site). The message is the given text, or the localized text of `key` filled with args.
Common::Error MakeTracedError(std::uint32_t code, const Common::String& message,
                              Common::LineTag tag, const char* file, const char* function,
                              std::uint32_t line);
Common::Error MakeTracedError(std::uint32_t code, Common::MessageKey key,
                              const std::vector<Common::String>& args, Common::LineTag tag,
                              const char* file, const char* function, std::uint32_t line);
// Throws that error as Mek::ModuleError.
[[noreturn]] void ThrowTracedError(std::uint32_t code, Common::MessageKey key,
                                   const std::vector<Common::String>& args, Common::LineTag tag,
                                   const char* file, const char* function, std::uint32_t line);

}  // namespace Mek::Detail
