#include "enterprise/common/async/semaphore.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/common/localized_text.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/job_control.h"
#include "tests/enterprise/common/async/job_pump_mode.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

namespace JobPump = HostTest::JobPump;
using Strings = std::vector<std::string>;

constexpr Common::LineTag kTagBase = 0xd7761d47edeb390a;
constexpr std::uint32_t kFailure = 0x1230070;

// Each run logs "<name> starts" when its wrapped action is performed and "<name> done"
// (with the head code of a failure) when its handler is completed; `then` runs inside
// the handler afterwards.
class SemaphoreTest : public AsyncTest::AssertionsFailTest {
 protected:
  struct Run {
    std::string name;
    // Set when the wrapped action is performed: its handler and the environment it saw.
    Async::ActionHandler* actionHandler = nullptr;
    int environment = -1;
    bool actionDestroyed = false;
    std::shared_ptr<AsyncTest::ScriptedJob> actionJob = std::make_shared<AsyncTest::ScriptedJob>();
    std::unique_ptr<Async::Action> bound;
    Async::JobControl control;
    AsyncTest::RecordingHandler handler;
    std::function<void()> then;
  };

  // `inside` is the result the wrapped action completes with inside its Perform; without
  // it the action runs until the test completes it.
  Run& Make(Async::Semaphore& semaphore, const std::string& name,
            std::optional<Common::Error> inside = std::nullopt) {
    Run& run = runs_.emplace_back();
    run.name = name;
    run.handler.onCompleted = [this, &run](const Common::Error& result) {
      log_.push_back(result.IsSuccess() ? run.name + " done"
                                        : run.name + " done:" + std::to_string(result.GetCode()));
      if (run.then) run.then();
    };
    run.bound = semaphore.Bind(MakeAction(run, std::move(inside)));
    return run;
  }
  void Start(Run& run) { run.control.Perform(*run.bound, run.handler, nullptr); }
  Run& Perform(Async::Semaphore& semaphore, const std::string& name,
               std::optional<Common::Error> inside = std::nullopt) {
    Run& run = Make(semaphore, name, std::move(inside));
    Start(run);
    return run;
  }
  void Complete(Run& run, const Common::Error& result = Common::Success) {
    run.actionHandler->Completed(result);
  }
  Strings TakeLog() { return std::exchange(log_, {}); }

  Strings log_;
  std::deque<Run> runs_;

 private:
  class TrackedAction final : public AsyncTest::ScriptedAction {
   public:
    TrackedAction(Body body, bool& destroyed)
        : ScriptedAction(std::move(body)), destroyed_(destroyed) {}
    ~TrackedAction() override { destroyed_ = true; }

   private:
    bool& destroyed_;
  };

  std::unique_ptr<Async::Action> MakeAction(Run& run, std::optional<Common::Error> inside) {
    return std::make_unique<TrackedAction>(
        [this, &run, inside](Async::ActionHandler& h) -> std::shared_ptr<Async::Job> {
          log_.push_back(run.name + " starts");
          run.actionHandler = &h;
          run.environment = JobPump::GetThreadEnvironmentId();
          if (!inside) return run.actionJob;
          h.Completed(*inside);
          return nullptr;
        },
        run.actionDestroyed);
  }
};

TEST_F(SemaphoreTest, CountOneRunsActionsStrictlyInOrderEachAfterThePreviousHandlerReturned) {
  Async::Semaphore semaphore;
  Run& a1 = Perform(semaphore, "A1");
  Run& a2 = Perform(semaphore, "A2");
  Run& a3 = Perform(semaphore, "A3");
  a1.then = [this] { log_.push_back("A1 returned"); };
  EXPECT_EQ(TakeLog(), Strings{"A1 starts"});
  Complete(a1);
  EXPECT_EQ(TakeLog(), (Strings{"A1 done", "A1 returned", "A2 starts"}));
  Complete(a2);
  EXPECT_EQ(TakeLog(), (Strings{"A2 done", "A3 starts"}));
  Complete(a3);
  EXPECT_EQ(TakeLog(), Strings{"A3 done"});
  EXPECT_EQ(semaphore.GetRunningCountForTesting(), 0U);
}

TEST_F(SemaphoreTest, CountLimitsTheRunningActionsAndZeroLimitsNothing) {
  struct Case {
    std::uint32_t count;
    Strings started;
  };
  const Case cases[] = {{0, {"A1 starts", "A2 starts", "A3 starts"}},
                        {2, {"A1 starts", "A2 starts"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    runs_.clear();
    Async::Semaphore semaphore(c.count);
    Run& a1 = Perform(semaphore, "A1");
    Run& a2 = Perform(semaphore, "A2");
    Run& a3 = Perform(semaphore, "A3");
    EXPECT_EQ(TakeLog(), c.started);
    EXPECT_EQ(semaphore.GetRunningCountForTesting(), c.started.size());
    Complete(a1);
    if (c.count == 2) {
      EXPECT_EQ(TakeLog(), (Strings{"A1 done", "A3 starts"}));
    }
    Complete(a2);
    Complete(a3);
    EXPECT_EQ(semaphore.GetRunningCountForTesting(), 0U);
    TakeLog();
  }
}

TEST_F(SemaphoreTest, SynchronousCompletionWhoseHandlerPerformsTheNextDoesNotNest) {
  Async::Semaphore semaphore;
  Run& a1 = Make(semaphore, "A1", Common::Success);
  Run& a2 = Make(semaphore, "A2", Common::Success);
  std::shared_ptr<Async::Job> job2;
  a1.then = [&] {
    job2 = a2.bound->Perform(a2.handler);
    log_.push_back("A1 returned");
  };
  // Performed without a job control of their own, which would hold the completion back
  // until the start returned.
  const std::shared_ptr<Async::Job> job1 = a1.bound->Perform(a1.handler);
  EXPECT_EQ(TakeLog(), (Strings{"A1 starts", "A1 done", "A1 returned", "A2 starts", "A2 done"}));
  EXPECT_EQ(semaphore.GetRunningCountForTesting(), 0U);
}

TEST_F(SemaphoreTest, CancelledQueuedJobIsAnsweredAtOnceAndFreesNoUnit) {
  Async::Semaphore semaphore;
  Run& a1 = Perform(semaphore, "A1");
  Run& a2 = Perform(semaphore, "A2");
  Run& a3 = Perform(semaphore, "A3");
  TakeLog();
  a2.control.Cancel();
  EXPECT_EQ(TakeLog(), Strings{"A2 done:" + std::to_string(Async::kCancelled)});
  EXPECT_TRUE(a2.actionDestroyed);
  const Common::Error cancelled = a2.handler.Last();
  EXPECT_STREQ(cancelled.GetHead()->file, "enterprise/common/async/semaphore");
  EXPECT_STREQ(cancelled.GetHead()->function, "Cancel");
  EXPECT_EQ(cancelled.GetHead()->lineTag, kTagBase + 142);
  EXPECT_EQ(semaphore.GetRunningCountForTesting(), 1U);

  Complete(a1);
  EXPECT_EQ(TakeLog(), (Strings{"A1 done", "A3 starts"}));
  Complete(a3);
  EXPECT_EQ(a2.handler.Calls(), 1);
  EXPECT_EQ(semaphore.GetRunningCountForTesting(), 0U);
}

TEST_F(SemaphoreTest, CancelOfAStartedJobCancelsTheWrappedAction) {
  Async::Semaphore semaphore;
  Run& a1 = Perform(semaphore, "A1");
  a1.actionJob->onCancel = [&] {
    a1.actionHandler->Completed(Async::MakeCancelledError(ERROR_LOCATION));
  };
  a1.control.Cancel();
  EXPECT_EQ(a1.actionJob->Cancels(), 1);
  ASSERT_EQ(a1.handler.Calls(), 1);
  EXPECT_TRUE(Async::IsCancelled(a1.handler.Last()));
  EXPECT_EQ(semaphore.GetRunningCountForTesting(), 0U);
}

// The completion comes after the start returned, as from another thread: the queued job
// is started by the completing call.
TEST_F(SemaphoreTest, QueuedStartRunsInTheEnvironmentCapturedWhenItWasPerformed) {
  AsyncTest::ScopedJobPumpMode manual(JobPump::Mode::kManual, 0);
  Async::Semaphore semaphore;
  JobPump::SetThreadEnvironmentId(7);
  Run& a1 = Perform(semaphore, "A1");
  Run& a2 = Perform(semaphore, "A2");
  JobPump::SetThreadEnvironmentId(9);
  Complete(a1);
  EXPECT_EQ(a1.environment, 7);
  EXPECT_EQ(a2.environment, 7);
  EXPECT_EQ(JobPump::GetThreadEnvironmentId(), 9);
  JobPump::SetThreadEnvironmentId(0);
  Complete(a2);
}

TEST_F(SemaphoreTest, DestroyedSemaphoreStillStartsItsQueuedJobs) {
  auto semaphore = std::make_unique<Async::Semaphore>();
  Run& a1 = Perform(*semaphore, "A1");
  Run& a2 = Perform(*semaphore, "A2");
  semaphore.reset();
  Complete(a1);
  EXPECT_EQ(TakeLog(), (Strings{"A1 starts", "A1 done", "A2 starts"}));
  Complete(a2);
}

TEST_F(SemaphoreTest, BoundActionPerformedASecondTimeIsRefused) {
  Async::Semaphore semaphore;
  Run& a1 = Perform(semaphore, "A1", Common::Success);
  AsyncTest::RecordingHandler again;
  EXPECT_EQ(a1.bound->Perform(again), nullptr);
  ASSERT_EQ(again.Calls(), 1);
  EXPECT_EQ(again.Last().GetCode(), Async::kInvalidUse);
  EXPECT_EQ(TakeLog(), (Strings{"A1 starts", "A1 done"}));
}

TEST_F(SemaphoreTest, FailureCarriesTheJobsDescription) {
  Async::Semaphore semaphore;
  Run& a1 = Perform(semaphore, "A1", Common::Error(kFailure, ERROR_LOCATION));
  const Common::Error result = a1.handler.Last();
  ASSERT_EQ(result.GetCode(), Async::kContextError);
  EXPECT_EQ(result.GetMessage(),
            Common::String(Common::GetLocalizedText(Common::MessageKey::AsyncSemaphoreJob)));
  EXPECT_STREQ(result.GetHead()->function, "Describe");
  EXPECT_EQ(result.GetHead()->lineTag, kTagBase + 154);
  EXPECT_EQ(result.GetSubError().GetCode(), kFailure);
}

// Job control catches what a handler throws; the unit must come back all the same.
TEST_F(SemaphoreTest, HandlerThatThrowsStillGivesItsUnitBack) {
  Async::Semaphore semaphore;
  Run& a1 = Perform(semaphore, "A1");
  Run& a2 = Perform(semaphore, "A2");
  a1.then = [] { throw Common::Error(kFailure, ERROR_LOCATION); };
  Complete(a1);
  EXPECT_EQ(TakeLog(), (Strings{"A1 starts", "A1 done", "A2 starts"}));
  Complete(a2);
  EXPECT_EQ(semaphore.GetRunningCountForTesting(), 0U);
}

}  // namespace
