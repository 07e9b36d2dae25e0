// The error of pairs of units nested beyond the bound.
#include "enterprise/common/mek/nesting_limit.h"

#include <string>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/model_error.h"
#include "enterprise/common/mek/module_error.h"

namespace Mek::Detail {

void ThrowNestingTooDeep(Common::LineTag tag, const char* file, const char* function,
                         std::uint32_t line) {
  const Common::String limit = Common::StringFromUtf8(std::to_string(kMaxNestingDepth).c_str());
  throw ModuleError(MakeTracedError(kNestingTooDeepErrorCode,
                                    FormatMessage(Common::MessageKey::MekNestingTooDeep, {limit}),
                                    tag, file, function, line));
}

}  // namespace Mek::Detail
