// A handler put in front of another, so that other actions can wait until the run it
// observes has completed.
//
// The handler forwards the observed run's result to its delegate (SetHandler) and then
// releases every waiter. A waiter is an action made by CreateWaitAction: performing it
// starts a job that completes once the observed run has completed, inside its own Perform
// when that has happened already. A wait completes with success, or, on a handler with
// SetPropagateResult(true), with the observed run's result; a cancelled wait completes with
// Async::Cancelled. A completion wait (CreateCompletionWaitAction) ignores Cancel.
//
// Underneath is a gateway captured exclusively from the start: each wait asks for a shared
// capture and queues; the handler's completion gives the exclusive capture back, and the
// gateway grants the waiting captures in the order they were asked for. A handler destroyed
// without having been completed releases its waiters as if the run had been cancelled.
#pragma once

#include <memory>

#include "core/common/unix/mutex.h"
#include "enterprise/common/async/delegating_action_handler.h"

namespace Async {

class WaitCompletionHandler : public DelegatingActionHandler {
 public:
  // The state that waits share; it lives while the handler, a wait action or a wait job
  // holds it.
  class Logic;

  WaitCompletionHandler();
  ~WaitCompletionHandler() override;

  void SetPropagateResult(bool propagate);
  // Once the state is gone (completed, and nobody waiting any more) an action that
  // succeeds at once, propagating or not.
  std::unique_ptr<Action> CreateWaitAction();
  std::unique_ptr<Action> CreateCompletionWaitAction();

  // Once: the delegate hears the result first, then the waiters are released.
  void Completed(const Common::Error& result) override;

 private:
  void Initialize();
  std::shared_ptr<Logic> LockLogic();

  // Held from construction until Completed.
  std::shared_ptr<Logic> logic_;
  std::weak_ptr<Logic> weakLogic_;
  // Held while weakLogic_ is locked.
  Common::Mutex logicMutex_;
  bool propagateResult_ = false;
};

}  // namespace Async
