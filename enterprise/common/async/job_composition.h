// The base of jobs written as step chains over their own member functions.
#pragma once

#include <memory>

#include "enterprise/common/async/base_job.h"
#include "enterprise/common/async/include/detail/method_step_handler.h"
#include "enterprise/common/async/step_control.h"

namespace Async {

// A derived job binds the continuation handler to the member that follows each action
// before it passes it to PerformStep, and the rollback handler before Initialize:
//
//   Steps().Initialize(handler, nullptr, this);
//   Continuation().Bind(&MyJob::AfterRead);
//   Steps().PerformStep(readAction, &Continuation());
//
// The job must outlive its running step actions.
template <typename Derived>
class JobComposition : public BaseJob {
 public:
  void Cancel() override { steps_->Cancel(); }

 protected:
  JobComposition() : steps_(std::make_shared<StepControl>()) {}

  StepControl& Steps() noexcept { return *steps_; }
  // Bound to the derived job on use, once it exists.
  Detail::ObjectMethodHandler<Derived>& Continuation() noexcept {
    continuation_.SetObject(static_cast<Derived*>(this));
    return continuation_;
  }
  Detail::ObjectMethodHandler<Derived>& Rollback() noexcept {
    rollback_.SetObject(static_cast<Derived*>(this));
    return rollback_;
  }

 private:
  std::shared_ptr<StepControl> steps_;
  Detail::ObjectMethodHandler<Derived> continuation_;
  Detail::ObjectMethodHandler<Derived> rollback_;
};

}  // namespace Async
