// An action that performs a queue of actions one after another under one job.
#include "enterprise/common/async/action_sequence.h"

#include <cstddef>
#include <utility>

#include "enterprise/common/async/base_job.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/immediate_result_action.h"
#include "enterprise/common/async/job_control.h"
#include "enterprise/common/async/tail_recursion_controller.h"

namespace Async {

// Owned through a std::shared_ptr from the start, so that KeepAlive works in the first
// step already.
class ActionSequence::ActionSequenceJob final
    : public BaseJob,
      public ActionHandler,
      public TailRecursionController,
      public std::enable_shared_from_this<ActionSequenceJob> {
 public:
  ActionSequenceJob(ActionHandler& handler, std::shared_ptr<Queue> queue, bool cyclic) noexcept
      : handler_(&handler), queue_(std::move(queue)), cyclic_(cyclic) {}

  // Between two actions the control keeps the cancel for the next one.
  void Cancel() override { control_.Cancel(); }
  void Completed(const Common::Error& result) override;

 protected:
  std::shared_ptr<void> KeepAlive() override { return shared_from_this(); }
  // The queue holds the action for as long as the run holds the queue.
  void ProcessStep() override { control_.Perform(*(*queue_)[position_], *this, this); }

 private:
  ActionHandler* const handler_;
  const std::shared_ptr<Queue> queue_;
  const bool cyclic_;
  // An index, which stays valid while actions are appended.
  std::size_t position_ = 0;
  JobControl control_;
};

void ActionSequence::ActionSequenceJob::Completed(const Common::Error& result) {
  if (!IsFailure(result)) {
    // Actions appended since the run started count.
    if (++position_ < queue_->size()) {
      Continue();
    } else if (cyclic_) {
      position_ = 0;
      Continue();
    } else {
      handler_->Completed(Common::Success);
    }
    return;
  }
  // The codes are searched along the whole chain: the control has wrapped the failure.
  Common::Error effective = HasErrorCode(result, kSequenceBreak) ? Common::Success : result;
  if (cyclic_ && HasErrorCode(effective, kCycleEnd)) effective = Common::Success;
  handler_->Completed(effective);
}

void ActionSequence::Add(const std::shared_ptr<Action>& action) {
  if (!action) return;
  if (!queue_) queue_ = std::make_shared<Queue>();
  queue_->push_back(action);
}

std::shared_ptr<Job> ActionSequence::Perform(ActionHandler& handler) {
  return Start(handler, IsCyclic());
}

std::shared_ptr<Job> ActionSequence::PerformCyclic(ActionHandler& handler) {
  return Start(handler, true);
}

std::shared_ptr<Job> ActionSequence::Start(ActionHandler& handler, bool cyclic) {
  if (!queue_ || queue_->empty()) return CompleteImmediately(handler);
  auto job = std::make_shared<ActionSequenceJob>(handler, queue_, cyclic);
  job->ProcessLoop();
  return job;
}

}  // namespace Async
