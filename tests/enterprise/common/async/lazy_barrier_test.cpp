/*
 * Adds scripted members to a LazyBarrier, ends them by hand and checks when the waiter is answered
 * and with what result. A member normally ends with the cancellation as soon as its job is
 * cancelled, and a test that needs it to keep running after that clears the job's onCancel. The
 * barrier's groups are tested for how the first failure spreads, how a wait takes a group over and
 * how a cancelling wait differs from a plain one.
 */
#include "enterprise/common/async/lazy_barrier.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/common/localized_text.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/result_accumulator.h"
#include "tests/core/common/recording_trace_sink.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

using AsyncTest::RecordingHandler;

constexpr Common::LineTag kTagBase = 0x9174396a01b27bf2;
constexpr std::uint32_t kFailure = 0x1230080;
// A second code lets a test tell which of two failures reached the waiter.
constexpr std::uint32_t kLaterFailure = 0x1230081;

Common::Error Failure(std::uint32_t code = kFailure) { return Common::Error(code, ERROR_LOCATION); }

// An action that runs until the test completes it, or completes inside its Perform.
struct Member {
  // Without a value the action returns its job and runs until Complete or a cancel. With one it
  // completes inside its Perform and returns no job.
  explicit Member(std::optional<Common::Error> inside = std::nullopt)
      : action([this, inside](Async::ActionHandler& h) -> std::shared_ptr<Async::Job> {
          // Stored before anything else because Complete and the cancel callback both go through
          // it. Neither may be used until the barrier has performed the action.
          handler = &h;
          if (!inside) return job;
          h.Completed(*inside);
          return nullptr;
        }) {
    // A cancelled member ends with the cancellation at once.
    job->onCancel = [this] { handler->Completed(Async::MakeCancelledError(ERROR_LOCATION)); };
  }
  void Complete(const Common::Error& result = Common::Success) { handler->Completed(result); }

  std::shared_ptr<AsyncTest::ScriptedJob> job = std::make_shared<AsyncTest::ScriptedJob>();
  Async::ActionHandler* handler = nullptr;
  // The lambda inside points back to this Member, so a Member must stay where it was constructed
  // and not be copied or moved.
  AsyncTest::ScriptedAction action;
};

class LazyBarrierTest : public AsyncTest::AssertionsFailTest {};

TEST_F(LazyBarrierTest, WaitWithoutActionsSucceedsAtOnceWithoutJob) {
  for (const bool cancelling : {false, true}) {
    SCOPED_TRACE(cancelling);
    Async::LazyBarrier barrier;
    RecordingHandler handler;
    EXPECT_EQ(cancelling ? barrier.CancelAndWait(handler) : barrier.Wait(handler), nullptr);
    ASSERT_EQ(handler.Calls(), 1);
    EXPECT_TRUE(handler.Last().IsSuccess());
  }
}

TEST_F(LazyBarrierTest, FirstFailureCancelsTheRestAndReachesTheWaiterAfterAllEnded) {
  Async::LazyBarrier barrier;
  Member m1, m2, m3;
  // Members that hold on after their cancel, so that the wait visibly outlasts it.
  m1.job->onCancel = nullptr;
  m3.job->onCancel = nullptr;
  for (Member* m : {&m1, &m2, &m3}) EXPECT_TRUE(barrier.Add(m->action).IsSuccess());
  RecordingHandler waiter;
  const std::shared_ptr<Async::Job> job = barrier.Wait(waiter);
  ASSERT_NE(job, nullptr);

  // The failure cancels the two members still running, but the waiter has to wait until both have
  // ended.
  m2.Complete(Failure());
  EXPECT_EQ(m1.job->Cancels(), 1);
  EXPECT_EQ(m3.job->Cancels(), 1);
  m1.Complete(Async::MakeCancelledError(ERROR_LOCATION));
  // This second failure is dropped: the waiter gets kFailure, the first one, as the cause under
  // the context.
  m3.Complete(Failure(kLaterFailure));
  // The member that failed has already ended and gets no cancel.
  EXPECT_EQ(m2.job->Cancels(), 0);

  ASSERT_EQ(waiter.Calls(), 1);
  const Common::Error result = waiter.Last();
  ASSERT_EQ(result.GetCode(), Async::kContextError);
  EXPECT_EQ(result.GetSubError().GetCode(), kFailure);
  EXPECT_EQ(result.GetMessage(),
            Common::String(Common::GetLocalizedText(Common::MessageKey::AsyncBarrierJob)));
  EXPECT_STREQ(result.GetHead()->file, "enterprise/common/async/lazy_barrier");
  // The tag is the base of the barrier's source plus the line where the context is added, here
  // 242.
  EXPECT_EQ(result.GetHead()->lineTag, kTagBase + 242);
}

TEST_F(LazyBarrierTest, AddAfterAFailureReturnsItAndPerformsNothing) {
  Async::LazyBarrier barrier;
  Member running;
  Member failing(Failure());
  Member refused;
  EXPECT_TRUE(barrier.Add(running.action).IsSuccess());
  // The action fails inside Add, so Add itself can return the failure.
  EXPECT_TRUE(Async::HasErrorCode(barrier.Add(failing.action), kFailure));
  EXPECT_EQ(running.job->Cancels(), 1);
  // The running member has meanwhile ended with a cancellation, but the group keeps its first
  // failure and refuses new actions with it.
  EXPECT_TRUE(Async::HasErrorCode(barrier.Add(refused.action), kFailure));
  EXPECT_EQ(refused.action.Performs(), 0);
}

TEST_F(LazyBarrierTest, WaitHandsTheGroupOutAndTheNextAddStartsANewOne) {
  Async::LazyBarrier barrier;
  Member early, late;
  barrier.Add(early.action);
  RecordingHandler first;
  const std::shared_ptr<Async::Job> firstJob = barrier.Wait(first);
  // The wait above took the first group with it, so this action belongs to a new one, and neither
  // its run nor its failure affects the first waiter.
  barrier.Add(late.action);
  early.Complete();
  EXPECT_EQ(first.Calls(), 1);
  RecordingHandler second;
  const std::shared_ptr<Async::Job> secondJob = barrier.Wait(second);
  EXPECT_NE(secondJob, firstJob);
  EXPECT_EQ(second.Calls(), 0);
  late.Complete(Failure());
  ASSERT_EQ(second.Calls(), 1);
  EXPECT_TRUE(Async::HasErrorCode(second.Last(), kFailure));
  EXPECT_TRUE(first.Last().IsSuccess());
}

TEST_F(LazyBarrierTest, CancelAndWaitSucceedsWhenTheLastEndsOrGivesTheResultWhenNonePends) {
  {
    SCOPED_TRACE("pending");
    Async::LazyBarrier barrier;
    Member m1, m2;
    m2.job->onCancel = nullptr;
    barrier.Add(m1.action);
    barrier.Add(m2.action);
    RecordingHandler handler;
    const std::shared_ptr<Async::Job> job = barrier.CancelAndWait(handler);
    EXPECT_EQ(m1.job->Cancels(), 1);
    EXPECT_EQ(m2.job->Cancels(), 1);
    EXPECT_EQ(handler.Calls(), 0);
    // After CancelAndWait has cancelled the group, even a real failure from a pending member is
    // not reported, and the waiter gets success.
    m2.Complete(Failure());
    ASSERT_EQ(handler.Calls(), 1);
    EXPECT_TRUE(handler.Last().IsSuccess());
  }
  {
    SCOPED_TRACE("nothing pending");
    Async::LazyBarrier barrier;
    // Has already failed when the wait comes, so there is nothing to cancel and the handler gets
    // the stored failure at once.
    Member failed(Failure());
    barrier.Add(failed.action);
    RecordingHandler handler;
    const std::shared_ptr<Async::Job> job = barrier.CancelAndWait(handler);
    ASSERT_EQ(handler.Calls(), 1);
    EXPECT_TRUE(Async::HasErrorCode(handler.Last(), kFailure));
  }
}

TEST_F(LazyBarrierTest, DebugTracerTracesFailuresOnly) {
  Common::Testing::RecordingTraceSink sink(true);
  Common::RegisterTraceLogic(&sink);
  Async::GetBarrierDebugTracer().Accumulate(nullptr, Common::Success);
  Async::GetBarrierDebugTracer().Accumulate(nullptr, Failure());
  // Unregistered before the ASSERT, whose early return would otherwise leave the destroyed sink
  // registered.
  Common::UnregisterTraceLogic(&sink);
  ASSERT_EQ(sink.records.size(), 1U);
  EXPECT_EQ(sink.records[0].level, 1);
  EXPECT_EQ(sink.records[0].errorCode, kFailure);
}

}  // namespace
