// An action whose work is a plain function run on the calling thread inside Perform.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "enterprise/common/async/action.h"

namespace Async {

class ErrorContextApplier {
 public:
  // What a failed run reports; by default the failure itself.
  virtual Common::Error ApplyErrorContext(const Common::Error& failure) { return failure; }
  virtual ~ErrorContextApplier() = default;
};

// Perform runs Run and completes the handler before it returns, with an empty job. A
// returned failure goes through ApplyErrorContext; whatever Run throws becomes 0xF9000B
// (a thrown Common::Error its cause).
class SynchronousAction : public Action, public ErrorContextApplier {
 public:
  std::shared_ptr<Job> Perform(ActionHandler& handler) override;

 protected:
  virtual Common::Error Run() = 0;
};

namespace Detail {

// Runs a callable that returns nothing, with data kept alive beside it, and succeeds.
template <typename Callable, typename Data>
class SilentSynchronousActionAdapter final : public SynchronousAction {
 public:
  SilentSynchronousActionAdapter(Callable callable, Data data)
      : callable_(std::move(callable)), data_(std::move(data)) {}

 protected:
  Common::Error Run() override {
    std::invoke(callable_);
    return Common::Success;
  }

 private:
  Callable callable_;
  Data data_;
};

}  // namespace Detail
}  // namespace Async
