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

// An error with the field list "TraceLevel,$module", made at the given location
// (ERROR_LOCATION or ERROR_LOCATION_AT of the raising site).
Common::Error MakeTracedError(std::uint32_t code, const Common::String& message,
                              Common::LineTag tag, const char* file, const char* function,
                              std::uint32_t line);

}  // namespace Mek::Detail
