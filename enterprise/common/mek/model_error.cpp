// Builders of the model's own errors.
#include "enterprise/common/mek/model_error.h"

#include "core/common/localized_text.h"
#include "core/common/string_utils.h"
#include "enterprise/common/mek/module_error.h"

namespace Mek::Detail {

Common::String FormatMessage(Common::MessageKey key, const std::vector<Common::String>& args) {
  const char16_t* pattern = Common::GetLocalizedText(key);
  return Common::SubstituteArgs(pattern ? Common::String(pattern) : Common::String(), args);
}

Common::Error MakeTracedError(std::uint32_t code, const Common::String& message,
                              Common::LineTag tag, const char* file, const char* function,
                              std::uint32_t line) {
  return Common::MakeTraceLevelError(code, message.c_str(), tag, file, function, line);
}

Common::Error MakeTracedError(std::uint32_t code, Common::MessageKey key,
                              const std::vector<Common::String>& args, Common::LineTag tag,
                              const char* file, const char* function, std::uint32_t line) {
  return MakeTracedError(code, FormatMessage(key, args), tag, file, function, line);
}

void ThrowTracedError(std::uint32_t code, Common::MessageKey key,
                      const std::vector<Common::String>& args, Common::LineTag tag,
                      const char* file, const char* function, std::uint32_t line) {
  throw ModuleError(MakeTracedError(code, key, args, tag, file, function, line));
}

}  // namespace Mek::Detail
