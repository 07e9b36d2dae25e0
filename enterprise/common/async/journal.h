// Asynchronous procedures written down as lists of statements and run as one action.
//
// Execute appends a step; ExecuteIf appends one that runs only when its condition holds
// as the run gets there; ExitIf ends the run there when its condition holds. Perform runs
// the statements in order, each step after the previous one has succeeded, and completes
// its handler with success at the end or an exit, or with the first failure. A
// CyclicJournal runs its statements over and over until an ExitIf condition holds or a
// step fails. Values that one step computes and a later one uses travel in futures, and
// an action that an earlier step makes is executed through a future of it.
// WaitForCompletion and WaitForResult make actions that wait for the journal's run.
//
//   Async::Journal journal;
//   journal.Execute(prepare);
//   journal.ExitIf(nothingToDo);
//   journal.Execute(work);
//   std::shared_ptr<Async::Job> job = journal.Perform(handler);
//
// The statements are held in action sequences called segments; every ExitIf closes the
// current segment with a branch whose else-action is the next segment. A journal is filled
// before it is performed. A journal that has a waiter refuses a Perform while its previous
// run is under way (Async::InvalidUse), since the waiters would be turned to the new run.
#pragma once

#include <atomic>
#include <memory>

#include "enterprise/common/async/action_executor.h"
#include "enterprise/common/async/action_sequence.h"
#include "enterprise/common/async/condition.h"
#include "enterprise/common/async/future.h"
#include "enterprise/common/async/process.h"
#include "enterprise/common/async/wait_completion_handler.h"

namespace Async {

class Journal : public Process, public ActionExecutor {
 public:
  Journal();
  ~Journal() override;

  // The handle keeps the segments and the waiters alive until its last copy goes; it
  // points at no job when the run completed inside the call.
  std::shared_ptr<Job> Perform(ActionHandler& handler) override;
  std::unique_ptr<Action> WaitForCompletion() override;
  std::unique_ptr<Action> WaitForResult() override;

  // A null action is ignored.
  void Execute(const std::shared_ptr<Action>& action) override;
  // Performs the action that the future's slot holds when the run gets there; a slot
  // without an action fails the step with Async::InvalidUse.
  virtual void Execute(const Future<std::unique_ptr<Action>>& action);
  void ExecuteIf(Condition condition, const std::shared_ptr<Action>& action);
  void ExecuteIf(Condition condition, const std::shared_ptr<Action>& action,
                 const std::shared_ptr<Action>& elseAction);
  void ExitIf(Condition condition);

  virtual bool IsCyclic() { return false; }

 private:
  // Opens a new current segment and returns the one it closes.
  std::shared_ptr<ActionSequence> StartSegment();

  // Runs under way, shared with them: a run may outlive the journal.
  const std::shared_ptr<std::atomic<int>> running_;
  // Keeps every segment made so far alive.
  std::shared_ptr<ActionSequence> root_;
  std::shared_ptr<ActionSequence> current_;
  std::shared_ptr<WaitCompletionHandler> completionWaiter_;
  std::shared_ptr<WaitCompletionHandler> resultWaiter_;
};

class CyclicJournal : public Journal {
 public:
  bool IsCyclic() override { return true; }
};

}  // namespace Async
