#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "enterprise/common/async/error.h"
#include "enterprise/common/async/lazy_barrier.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

class LazyBarrierConcurrentTest : public AsyncTest::AssertionsFailTest {};

// What the hook of Add does: a Wait or CancelAndWait from another thread, over before the
// action is performed.
struct WaitInsideAdd {
  bool cancelling = false;
  AsyncTest::RecordingHandler waiter;
  std::shared_ptr<Async::Job> job;
};
WaitInsideAdd* g_waitInsideAdd = nullptr;

void WaitFromAnotherThread(Async::LazyBarrier& barrier) {
  WaitInsideAdd& wait = *g_waitInsideAdd;
  std::thread([&] {
    wait.job = wait.cancelling ? barrier.CancelAndWait(wait.waiter) : barrier.Wait(wait.waiter);
  }).join();
}

// Each cancelled action ends on a thread of its own, a while after its cancel: the
// destructor must still be waiting then.
TEST_F(LazyBarrierConcurrentTest, DestructorReturnsOnlyAfterEveryActionCompleted) {
  constexpr int kActions = 3;
  std::atomic<int> ended{0};
  std::vector<std::thread> enders;
  enders.reserve(kActions);
  std::vector<std::shared_ptr<AsyncTest::ScriptedJob>> jobs;
  std::vector<std::unique_ptr<AsyncTest::ScriptedAction>> actions;
  AsyncTest::Latch destroying;
  auto barrier = std::make_unique<Async::LazyBarrier>();
  for (int i = 0; i < kActions; ++i) {
    auto job = std::make_shared<AsyncTest::ScriptedJob>();
    auto& action = actions.emplace_back(
        std::make_unique<AsyncTest::ScriptedAction>([job](Async::ActionHandler&) { return job; }));
    job->onCancel = [&, performed = action.get()] {
      enders.emplace_back([&, performed] {
        EXPECT_TRUE(destroying.Wait());
        ended.fetch_add(1);
        performed->Handler()->Completed(Async::MakeCancelledError(ERROR_LOCATION));
      });
    };
    jobs.push_back(job);
    ASSERT_TRUE(barrier->Add(*action).IsSuccess());
  }
  std::thread opener([&] { destroying.Open(); });
  barrier.reset();
  EXPECT_EQ(ended.load(), kActions);
  opener.join();
  for (std::thread& ender : enders) ender.join();
  for (const auto& job : jobs) EXPECT_EQ(job->Cancels(), 1);
}

// The wait comes after Add has taken the barrier's job and before the action starts: the
// action belongs to the group that the wait takes, so the waiter is answered once, when the
// action has ended; a cancelling wait keeps it from being performed at all.
TEST_F(LazyBarrierConcurrentTest, WaitWhileAnAddStartsItsActionAnswersOnceForTheWholeGroup) {
  for (const bool cancelling : {false, true}) {
    SCOPED_TRACE(cancelling);
    const auto running = std::make_shared<AsyncTest::ScriptedJob>();
    AsyncTest::ScriptedAction action([&](Async::ActionHandler&) { return running; });
    WaitInsideAdd wait;
    wait.cancelling = cancelling;
    g_waitInsideAdd = &wait;
    Async::LazyBarrier barrier;

    const Async::Detail::AddStartHook previous =
        Async::Detail::SetAddStartHookForTesting(WaitFromAnotherThread);
    const Common::Error added = barrier.Add(action);
    Async::Detail::SetAddStartHookForTesting(previous);

    EXPECT_FALSE(barrier.HoldsJob());
    EXPECT_NE(wait.job, nullptr);
    if (cancelling) {
      EXPECT_EQ(action.Performs(), 0);
      EXPECT_EQ(added.GetCode(), Async::kCancelled);
    } else {
      EXPECT_EQ(action.Performs(), 1);
      EXPECT_TRUE(added.IsSuccess());
      EXPECT_EQ(wait.waiter.Calls(), 0);
      action.Handler()->Completed(Common::Success);
    }
    EXPECT_EQ(wait.waiter.Calls(), 1);
    EXPECT_TRUE(wait.waiter.Last().IsSuccess());
    g_waitInsideAdd = nullptr;
  }
}

// Nothing orders the two calls: whichever comes first, the barrier's job pointer is read and
// written by both, which ThreadSanitizer reports unless the barrier guards it.
TEST_F(LazyBarrierConcurrentTest, AddAndWaitFromTwoThreadsShareTheBarrierSafely) {
  for (int round = 0; round < 20; ++round) {
    AsyncTest::ScriptedAction action([](Async::ActionHandler& handler) {
      handler.Completed(Common::Success);
      return std::shared_ptr<Async::Job>();
    });
    AsyncTest::RecordingHandler waiter;
    std::shared_ptr<Async::Job> job;
    {
      Async::LazyBarrier barrier;
      Common::Error added;
      std::thread adder([&] { added = barrier.Add(action); });
      std::thread waiting([&] { job = barrier.Wait(waiter); });
      adder.join();
      waiting.join();
      EXPECT_TRUE(added.IsSuccess());
    }
    EXPECT_EQ(action.Performs(), 1);
    EXPECT_EQ(waiter.Calls(), 1);
    EXPECT_TRUE(waiter.Last().IsSuccess());
  }
}

}  // namespace
