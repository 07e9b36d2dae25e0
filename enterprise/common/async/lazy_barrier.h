// Actions started as they are added, and one asynchronous wait for all of them.
//
// Add starts an action at once and makes the barrier's job on first use. The job keeps one
// result for its group: success until the first failure, which it keeps and after which it
// cancels the actions still running and refuses further ones. Wait hands the job out and
// completes its handler once every action added so far has completed, with that result;
// the next Add starts a new group. CancelAndWait cancels the group first. The destructor
// cancels what still runs and blocks until all of it has completed.
//
//   Async::LazyBarrier barrier;
//   barrier.Add(first);
//   barrier.Add(second);
//   std::shared_ptr<Async::Job> job = barrier.Wait(handler);  // hold it until completed
#pragma once

#include <memory>

#include "core/common/error.h"
#include "core/common/non_copyable.h"
#include "core/common/unix/mutex.h"
#include "enterprise/common/async/action.h"

namespace Async {

class LazyBarrier : Common::NonCopyable {
 public:
  // The job of one group; its entries run the group's actions.
  class BarrierJob;

  LazyBarrier();
  // Blocks the destroying thread until every action of the group held has completed.
  ~LazyBarrier();

  // `action` need only live for the call. Returns the group's result after the start: a
  // failure of an action that completed inside the call comes back at once. Once the
  // group holds a failure the action is not performed and that failure is returned.
  Common::Error Add(Action& action);
  // Without a group the handler succeeds at once and no job is returned.
  std::shared_ptr<Job> Wait(ActionHandler& handler);
  // The handler succeeds once the last action has completed, or receives the group's
  // result at once when nothing is pending.
  std::shared_ptr<Job> CancelAndWait(ActionHandler& handler);

  // Whether a group was started and not yet handed out.
  bool HoldsJob() const;

 private:
  std::shared_ptr<BarrierJob> TakeJob();

  // Add, Wait and CancelAndWait may come from different threads.
  mutable Common::Mutex mutex_;
  std::shared_ptr<BarrierJob> job_;
};

namespace Detail {

// Called by Add once the barrier's mutex is released and before the action is performed,
// where a test can wait for the barrier from another thread.
using AddStartHook = void (*)(LazyBarrier& barrier);
// Installs `hook` (null for none) and answers the one it replaces.
AddStartHook SetAddStartHookForTesting(AddStartHook hook) noexcept;

}  // namespace Detail

}  // namespace Async
