// A job written as a chain of asynchronous steps.
//
// A step performs one action (PerformStep, with the continuation that runs once the action
// has completed); the continuation, a StepHandler, then starts the next action, ends the
// chain (CompleteWithSuccess, or PerformStep with no continuation for the last action) or
// returns the chain's result. The final handler receives the chain's one result. A failed
// action goes to a continuation that takes results, else to the rollback step when there
// is one, else to the final handler. A step that starts nothing and ends nothing ends the
// chain with its own result. Steps that complete inside their start are taken by a loop,
// so long chains keep a flat stack. A job built on a step chain derives from
// Async::JobComposition.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "enterprise/common/async/base_job.h"
#include "enterprise/common/async/job_control.h"
#include "enterprise/common/async/operation_description.h"
#include "enterprise/common/async/step_handler.h"
#include "enterprise/common/async/tail_recursion_controller.h"

namespace Async {

// Always owned through a std::shared_ptr. The owner must not release it while a step
// action runs.
class StepControl : public ActionHandler,
                    public std::enable_shared_from_this<StepControl>,
                    public TailRecursionController {
 public:
  // How whatever a step throws reads as the step's result.
  class SafeStepCompletionDetails : public OperationDescription {
   public:
    Common::Error DescribeException(const Common::Error& error) override;
    Common::Error DescribeStdException(const std::exception& exception) override;
    Common::Error DescribeUnknownException() override;
  };

  StepControl();

  // Once, before the first step. `rollback` may be null; `job` describes the failures of
  // the step actions and may be null.
  void Initialize(ActionHandler& finalHandler, StepHandler* rollback, BaseJob* job);
  // Performs `action`; `continuation` (null for the last action) runs after it. The
  // completion may arrive before PerformStep returns.
  void PerformStep(Action& action, StepHandler* continuation);
  void CompleteWithSuccess();
  // Cancels the running step action, or, between steps, the next one before it starts.
  void Cancel();

  void Completed(const Common::Error& result) override;
  // The end of the chain: a failure goes to the rollback step when there is one, anything
  // else to the final handler unchanged.
  void Finish(const Common::Error& result);

 protected:
  std::shared_ptr<void> KeepAlive() override;
  void ProcessStep() override;

 private:
  using Counter = std::atomic<std::uint64_t>;

  void Bump() noexcept { counter_->fetch_add(1); }

  JobControl control_;
  ActionHandler* finalHandler_ = nullptr;
  StepHandler* rollback_ = nullptr;
  Common::Error result_;
  // Bumped by whatever starts or ends something; shared, so that a step that ended the
  // chain can still read it once this control is gone.
  std::shared_ptr<Counter> counter_;
  StepHandler* continuation_ = nullptr;
  BaseJob* job_ = nullptr;
};

}  // namespace Async
