// An action that performs a queue of actions one after another under one job.
//
// Add appends shared actions; Perform starts a run that performs them in order, each one
// only after the previous one has succeeded, and completes the handler once: with success
// after the last action, or with the first failure. A failure that holds
// Async::SequenceBreak anywhere in its chain ends the run with success instead, and so
// does one that holds Async::CycleEnd in a cyclic run, which starts again at the first
// action after the last. The queue is shared by the sequence and its runs, so an action
// appended while a run goes on is performed by that run when it gets there; callers that
// append from another thread than the one completing the run order the two themselves.
// Every action of a run goes through one job control, and actions that complete inside
// their own Perform are taken by a loop, so long runs keep a flat stack.
#pragma once

#include <deque>
#include <memory>

#include "enterprise/common/async/action.h"
#include "enterprise/common/async/action_executor.h"

namespace Async {

class ActionSequence : public Action, public ActionExecutor {
 public:
  // One run: its position, the queue it shares and the job control of its actions.
  class ActionSequenceJob;

  ActionSequence() = default;

  // A null action is ignored; the queue is made with the first action.
  void Add(const std::shared_ptr<Action>& action);
  // Cyclic when IsCyclic says so. Without actions the handler is completed with success
  // before Perform returns, and the job is empty; actions added later are not performed.
  std::shared_ptr<Job> Perform(ActionHandler& handler) override;
  void Execute(const std::shared_ptr<Action>& action) override { Add(action); }
  virtual bool IsCyclic() { return false; }
  // A cyclic run, whatever IsCyclic says.
  std::shared_ptr<Job> PerformCyclic(ActionHandler& handler);

 private:
  using Queue = std::deque<std::shared_ptr<Action>>;

  std::shared_ptr<Job> Start(ActionHandler& handler, bool cyclic);

  std::shared_ptr<Queue> queue_;
};

}  // namespace Async
