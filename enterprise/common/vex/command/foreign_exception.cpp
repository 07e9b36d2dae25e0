// What a throw of something other than a Common::Error stands for at a host boundary.
#define COMMON_SOURCE_NAME "enterprise/common/vex/command/foreign_exception"

#include "enterprise/common/vex/command/foreign_exception.h"

#include <exception>
#include <new>

#include "core/common/localized_text.h"
#include "core/common/string_utils.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/operation_description.h"
#include "enterprise/common/vex/command/command_errors.h"

namespace Vex {

Common::Error DescribeForeignException(const char* function) {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return Common::Error(Common::GetOutOfMemoryErrorNode());
  } catch (const std::exception& exception) {
    return Common::Error(Async::kStdExceptionThrown, exception.what(),
                         ERROR_LOCATION_AT(function, __LINE__));
  } catch (...) {
    Async::Detail::RethrowIfForcedUnwind();
    return Common::Error(Async::kUnknownExceptionThrown, "An unknown exception was thrown.",
                         ERROR_LOCATION_AT(function, __LINE__));
  }
}

Common::Error ForeignExceptionAsFailure(const char* function) {
  Common::Error cause = DescribeForeignException(function);
  Common::String name;
  Common::ConvertUtf8ToUtf16(name, function);
  const char16_t* pattern = Common::GetLocalizedText(Common::MessageKey::VexAddonOperationFailed);
  const Common::String message =
      Common::SubstituteArgs(Common::String(pattern ? pattern : u""), {name});
  Common::Error failure(kCommandFailed, message.c_str(), ERROR_LOCATION_AT(function, __LINE__));
  failure.AddSubError(cause);
  return failure;
}

}  // namespace Vex
