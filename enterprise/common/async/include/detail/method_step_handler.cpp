// A step handler that calls a member function of the job it is embedded in.
#define COMMON_SOURCE_NAME "enterprise/common/async/include/detail/method_step_handler"

#include "enterprise/common/async/include/detail/method_step_handler.h"

#include "core/common/assert.h"

namespace Async::Detail {

void ReportUnboundMethodStep(const Common::Error& previous) {
  if (!IsFailure(previous)) {
    Common::AssertFailed("result != Common::Success && \"Logic broken\"", COMMON_SOURCE_NAME, 65);
  }
  Common::AssertFailed(
      "!\"Don't think about rollback in the middle of action. Initialize it from the "
      "begining.\"",
      COMMON_SOURCE_NAME, 67);
}

}  // namespace Async::Detail
