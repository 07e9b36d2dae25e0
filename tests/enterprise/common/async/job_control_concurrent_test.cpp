// Orders of completion, return from Perform and cancels forced across threads with latches.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "core/common/unix/event.h"
#include "core/common/unix/thread.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/immediate_result_action.h"
#include "enterprise/common/async/job_control.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

using Async::JobControl;
using AsyncTest::Latch;
using AsyncTest::RecordingHandler;
using AsyncTest::ScriptedAction;
using AsyncTest::ScriptedJob;

// Says whether the action completes before or after its Perform returns, and whether on the
// performing thread or on another.
enum class Completion {
  kInsidePerformSameThread,
  kInsidePerformOtherThread,
  kAfterPerformSameThread,
  kAfterPerformOtherThread
};
// Names the moment of the cancel. kDuringPerform lies inside the action's Perform ahead of any
// completion, kDuringHandOver inside the handler.
enum class CancelAt {
  kBeforePerform,
  kDuringPerform,
  kDuringJobCancel,
  kAfterCompletion,
  kDuringHandOver
};
enum class HandlerDoes { kRecord, kPerformAgain, kDestroyControl };

bool IsInsidePerform(Completion completion) {
  return completion == Completion::kInsidePerformSameThread ||
         completion == Completion::kInsidePerformOtherThread;
}
bool IsSameThread(Completion completion) {
  return completion == Completion::kInsidePerformSameThread ||
         completion == Completion::kAfterPerformSameThread;
}

// The code the handler gets, the state the control is left in, and how often the job's Cancel is
// called.
struct Expected {
  std::uint32_t code;
  JobControl::State state;
  int jobCancels;
};

// What the control must end with when the handler only records.
Expected ExpectedFor(Completion completion, CancelAt cancel) {
  constexpr auto kBegin = JobControl::STATE_BEGIN;
  constexpr auto kPending = JobControl::STATE_CANCEL_SCHEDULED_WAIT_ALL;
  switch (cancel) {
    case CancelAt::kBeforePerform:
      // Perform consumes the earlier cancel: it answers kCancelled without performing the action
      // and returns to STATE_BEGIN.
      return {Async::kCancelled, kBegin, 0};
    case CancelAt::kDuringPerform:
      // The run completes before Perform has returned a job, so there is nothing to cancel. The
      // result stays 0 and the cancel remains pending for the next Perform.
      if (IsInsidePerform(completion)) return {0, kPending, 0};
      return {Async::kCancelled, kBegin, 1};
    case CancelAt::kDuringJobCancel:
      return {Async::kCancelled, kBegin, 1};
    case CancelAt::kAfterCompletion:
    case CancelAt::kDuringHandOver:
      return {0, kPending, 0};
  }
  return {};
}

// Runs functions on threads of their own and joins them when asked or at the end.
class Threads {
 public:
  ~Threads() { JoinAll(); }
  // The reference points into a vector, so another Start may invalidate it.
  std::thread& Start(std::function<void()> function) {
    threads_.emplace_back(std::move(function));
    return threads_.back();
  }
  // Joining at once fixes the order: the function has finished on its other thread before the
  // caller goes on.
  void RunAndJoin(std::function<void()> function) { std::thread(std::move(function)).join(); }
  void JoinAll() {
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
    threads_.clear();
  }

 private:
  std::vector<std::thread> threads_;
};

class JobControlOrderTest : public AsyncTest::AssertionsFailTest {
 protected:
  void Run(Completion completion, CancelAt cancel, HandlerDoes does);
};

// Plays one combination. The cancel is issued from whichever place its value names: ahead of
// Perform, in the action, in the handler or after the completion. The checks at the end then
// compare the outcome with ExpectedFor.
void JobControlOrderTest::Run(Completion completion, CancelAt cancel, HandlerDoes does) {
  const Expected expected = ExpectedFor(completion, cancel);
  const bool inside = IsInsidePerform(completion);
  auto control = std::make_unique<JobControl>();
  // Calls go through this pointer because a handler may reset the owning one; it dangles once
  // kDestroyControl has run.
  JobControl* const raw = control.get();
  Threads threads;

  // The job completes with a cancellation once its Cancel was called.
  auto job = std::make_shared<ScriptedJob>();
  Latch inJobCancel;
  Latch releaseJobCancel;
  if (cancel == CancelAt::kDuringJobCancel) {
    job->onCancel = [&] {
      inJobCancel.Open();
      EXPECT_TRUE(releaseJobCancel.Wait());
    };
  }
  // Evaluated at the moment of completion. In the kDuringJobCancel case this needs the job to
  // count the call before it runs onCancel, as the completion comes while onCancel is held.
  auto resultNow = [&]() -> Common::Error {
    return job->Cancels() > 0 ? Async::MakeCancelledError(ERROR_LOCATION) : Common::Error();
  };
  auto complete = [&](Async::ActionHandler& handler) {
    if (IsSameThread(completion)) {
      handler.Completed(resultNow());
    } else {
      threads.RunAndJoin([&] { handler.Completed(resultNow()); });
    }
  };

  RecordingHandler inner;
  std::unique_ptr<Async::Action> again = Async::ImmediateResultAction::Create();
  RecordingHandler handler;
  handler.onCompleted = [&](const Common::Error&) {
    // The cancel comes first, so that a Perform from the same handler finds it pending, and so
    // that the control still exists.
    if (cancel == CancelAt::kDuringHandOver) {
      if (IsSameThread(completion)) {
        raw->Cancel();
      } else {
        threads.RunAndJoin([&] { raw->Cancel(); });
      }
    }
    if (does == HandlerDoes::kPerformAgain) raw->Perform(*again, inner, nullptr);
    if (does == HandlerDoes::kDestroyControl) control.reset();
  };

  ScriptedAction action([&](Async::ActionHandler& actionHandler) -> std::shared_ptr<Async::Job> {
    if (cancel == CancelAt::kDuringPerform) {
      threads.RunAndJoin([&] { raw->Cancel(); });
    }
    if (inside) {
      complete(actionHandler);
      // The hand-over is held back until Perform returns. So the control still exists here even
      // when the handler will destroy it, and the cancel is already pending when the handler runs.
      if (cancel == CancelAt::kAfterCompletion) threads.RunAndJoin([&] { raw->Cancel(); });
    }
    return job;
  });

  if (cancel == CancelAt::kBeforePerform) raw->Cancel();
  raw->Perform(action, handler, nullptr);
  // After a cancel ahead of Perform the action was never performed, so there is no action handler
  // to complete.
  if (!inside && cancel != CancelAt::kBeforePerform) {
    if (cancel == CancelAt::kDuringJobCancel) {
      // The first canceller is held inside the job's Cancel; a second one does nothing and
      // returns, the completion comes meanwhile, and the first one hands over.
      std::thread& first = threads.Start([&] { raw->Cancel(); });
      // Without this wait the second canceller could get in first and be the one held in the job's
      // Cancel, and RunAndJoin would not return in time.
      ASSERT_TRUE(inJobCancel.Wait());
      threads.RunAndJoin([&] { raw->Cancel(); });
      complete(*action.Handler());
      EXPECT_EQ(handler.Calls(), 0) << "handed over while the first canceller holds the job";
      releaseJobCancel.Open();
      first.join();
    } else if (cancel == CancelAt::kDuringPerform) {
      complete(*action.Handler());
    } else {
      complete(*action.Handler());
      // The completion above has already run the handler, so with kDestroyControl the pointer is
      // no longer valid.
      if (cancel == CancelAt::kAfterCompletion && does != HandlerDoes::kDestroyControl) {
        raw->Cancel();
      }
    }
  }
  threads.JoinAll();

  EXPECT_EQ(handler.Calls(), 1);
  EXPECT_EQ(handler.Last().GetCode(), expected.code);
  EXPECT_EQ(job->Cancels(), expected.jobCancels);
  EXPECT_EQ(action.Performs(), cancel == CancelAt::kBeforePerform ? 0 : 1);
  // Tells whether the handler itself already meets the pending cancel. With kAfterCompletion and a
  // completion after Perform, the cancel follows the hand-over: the inner run gets 0 and the
  // cancel stays pending. With kDuringHandOver the inner run gets kCancelled, which uses the
  // cancel up and leaves STATE_BEGIN.
  const bool pendingAtHandOver = expected.state == JobControl::STATE_CANCEL_SCHEDULED_WAIT_ALL &&
                                 !(cancel == CancelAt::kAfterCompletion && !inside);
  switch (does) {
    case HandlerDoes::kRecord:
      EXPECT_EQ(control->GetStateForTesting(), expected.state);
      break;
    case HandlerDoes::kPerformAgain:
      EXPECT_EQ(inner.Calls(), 1);
      EXPECT_EQ(inner.Last().GetCode(), pendingAtHandOver ? Async::kCancelled : 0U);
      EXPECT_EQ(control->GetStateForTesting(),
                pendingAtHandOver ? JobControl::STATE_BEGIN : expected.state);
      break;
    case HandlerDoes::kDestroyControl:
      EXPECT_EQ(control, nullptr);
      break;
  }
  // The lambdas capture the job by reference, so the local pointer is the one owner left.
  EXPECT_EQ(job.use_count(), 1) << "the control keeps no job after the hand-over";
}

TEST_F(JobControlOrderTest, EveryOrderCompletesTheHandlerOnceWithItsOutcome) {
  const Completion completions[] = {
      Completion::kInsidePerformSameThread, Completion::kInsidePerformOtherThread,
      Completion::kAfterPerformSameThread, Completion::kAfterPerformOtherThread};
  const CancelAt cancels[] = {CancelAt::kBeforePerform, CancelAt::kDuringPerform,
                              CancelAt::kDuringJobCancel, CancelAt::kAfterCompletion,
                              CancelAt::kDuringHandOver};
  const HandlerDoes behaviours[] = {HandlerDoes::kRecord, HandlerDoes::kPerformAgain,
                                    HandlerDoes::kDestroyControl};
  for (Completion completion : completions) {
    for (CancelAt cancel : cancels) {
      // A run that completed before its Perform returned never reaches a job's Cancel.
      if (cancel == CancelAt::kDuringJobCancel && IsInsidePerform(completion)) continue;
      for (HandlerDoes does : behaviours) {
        SCOPED_TRACE(testing::Message()
                     << "completion " << static_cast<int>(completion) << ", cancel "
                     << static_cast<int>(cancel) << ", handler " << static_cast<int>(does));
        Run(completion, cancel, does);
        // A failed ASSERT in Run leaves just Run, so the loops have to stop by themselves.
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Many runs with completion and cancel racing freely on two threads: whatever the
// interleaving, one hand-over per run and at most one Cancel of the job.
TEST_F(JobControlOrderTest, RacingCompletionAndCancelHandOverOncePerRun) {
  constexpr int kRuns = 2000;
  // One control serves all runs, so each run must leave it in STATE_BEGIN for the next.
  JobControl control;
  for (int run = 0; run < kRuns; ++run) {
    auto job = std::make_shared<ScriptedJob>();
    Latch go;
    RecordingHandler handler;
    std::thread completer;
    ScriptedAction action([&](Async::ActionHandler& h) {
      // Started inside Perform but held at the latch, which opens after Perform has returned. The
      // race is thus between completion and cancel, not with the return from Perform.
      completer = std::thread([&] {
        EXPECT_TRUE(go.Wait());
        h.Completed(Async::MakeCancelledError(ERROR_LOCATION));
      });
      return job;
    });
    control.Perform(action, handler, nullptr);
    std::thread canceller([&] {
      EXPECT_TRUE(go.Wait());
      control.Cancel();
    });
    go.Open();
    // Both threads use objects of this run, the action's handler among them, so they must end
    // before the iteration does.
    completer.join();
    canceller.join();
    ASSERT_TRUE(handler.WaitDone());
    EXPECT_EQ(handler.Calls(), 1);
    EXPECT_LE(job->Cancels(), 1);
    // A cancel that landed after the hand-over stays pending; consume it.
    if (control.GetStateForTesting() == JobControl::STATE_CANCEL_SCHEDULED_WAIT_ALL) {
      // Performing on a pending cancel answers the consumer with kCancelled and brings the control
      // back to STATE_BEGIN.
      RecordingHandler consumer;
      ScriptedAction never;
      control.Perform(never, consumer, nullptr);
      ASSERT_EQ(consumer.Last().GetCode(), Async::kCancelled);
    }
    ASSERT_EQ(control.GetStateForTesting(), JobControl::STATE_BEGIN);
  }
}

// A thread ended inside an action's Perform unwinds through the control, which must not
// swallow the unwinding; the handler hears nothing.
struct UnwindingRun {
  Latch entered;
  // Nothing sets this event, so the wait in the action lasts until the thread is terminated.
  Common::Event never{true, false};
  RecordingHandler handler;
  bool unwound = false;
};

std::int32_t PerformUntilTerminated(void* argument) {
  auto& run = *static_cast<UnwindingRun*>(argument);
  // Declared ahead of the control and the action, so it is destroyed after them: the mark is set
  // once both have been unwound.
  struct MarkUnwound {
    bool& unwound;
    ~MarkUnwound() { unwound = true; }
  } mark{run.unwound};
  JobControl control;
  ScriptedAction action([&run](Async::ActionHandler&) -> std::shared_ptr<Async::Job> {
    run.entered.Open();
    run.never.Wait();
    return nullptr;
  });
  control.Perform(action, run.handler, nullptr);
  return 0;
}

TEST_F(JobControlOrderTest, TerminatedThreadUnwindsThroughPerform) {
  UnwindingRun run;
  Common::Thread thread(&PerformUntilTerminated, &run);
  // Ensures that the thread is inside the action's Perform, with the control's frame on its stack,
  // before it is terminated.
  ASSERT_TRUE(run.entered.Wait());
  thread.Terminate();
  // Read without a lock, which relies on Terminate returning after the thread has unwound.
  EXPECT_TRUE(run.unwound);
  EXPECT_EQ(run.handler.Calls(), 0);
}

}  // namespace
