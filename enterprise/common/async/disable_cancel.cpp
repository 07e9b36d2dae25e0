// An action whose job ignores Cancel, so that the action it owns runs to its own end.
#define COMMON_SOURCE_NAME "enterprise/common/async/disable_cancel"

#include "enterprise/common/async/disable_cancel.h"

#include <utility>

#include "enterprise/common/async/base_job.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/immediate_result_action.h"
#include "enterprise/common/async/job_control.h"

namespace Async {
namespace {

class CancelDisablingJob final : public BaseJob {
 public:
  void Cancel() override {}

  JobControl control;
};

class CancelDisablingAction final : public Action {
 public:
  explicit CancelDisablingAction(std::unique_ptr<Action> action) noexcept
      : action_(std::move(action)) {}

  std::shared_ptr<Job> Perform(ActionHandler& handler) override {
    if (!action_) return CompleteImmediately(handler, MakeInvalidUseError(ERROR_LOCATION));
    auto job = std::make_shared<CancelDisablingJob>();
    job->control.Perform(*action_, handler, job.get());
    return job;
  }

 private:
  const std::unique_ptr<Action> action_;
};

}  // namespace

std::unique_ptr<Action> DisableCancel(std::unique_ptr<Action> action) {
  return std::make_unique<CancelDisablingAction>(std::move(action));
}

}  // namespace Async
