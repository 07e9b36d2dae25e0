// The errors that the in-memory holders raise.
#include "enterprise/common/mek/holder_errors.h"

#include "core/common/localized_text.h"
#include "enterprise/common/mek/module_error.h"

namespace Mek::Detail {

// Joins the code, the localized text of the key and the caller's location into a ModuleError; the
// location is passed on unchanged, so the error points at the raising site.
void ThrowHolderError(std::uint32_t code, Common::MessageKey key, Common::LineTag tag,
                      const char* file, const char* function, std::uint32_t line) {
  throw ModuleError(TraceLevelErrorInfo::Make(code, Common::GetLocalizedText(key), kErrorTraceLevel,
                                              tag, file, function, line));
}

}  // namespace Mek::Detail
