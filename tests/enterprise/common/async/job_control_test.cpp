/*
 * Drives a JobControl with scripted actions and recording handlers, then checks which result is
 * handed over, how often, in which state the control ends and whether its job was cancelled or
 * released. An action's lambda plays the asynchronous work: it calls Completed inside its Perform,
 * or the test calls it later through action.Handler(). Cancel, Perform and Completed are all
 * called on the test's own thread, so the order of the statements is the order of events. Expected
 * error lines, line tags and assertion texts are literals that have to agree with what the control
 * reports.
 */
#include "enterprise/common/async/job_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/common/string_utils.h"
#include "core/common/trace.h"
#include "enterprise/common/async/error.h"
#include "tests/core/common/recording_trace_sink.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

using Async::JobControl;
using AsyncTest::RecordingHandler;
using AsyncTest::ScriptedAction;
using AsyncTest::ScriptedJob;

// Both error nodes and assertion texts are expected to name the source in this form, without an
// extension.
constexpr char kSource[] = "enterprise/common/async/job_control";
constexpr Common::LineTag kTagBase = 0x1ce6880afc17c50;
constexpr std::uint32_t kFailure = 0x1230045;

Common::Error Failure() { return Common::Error(kFailure, ERROR_LOCATION); }
// Code 0 has to become a default-constructed error, which is success, so that the case tables can
// write 0 for a run that succeeds.
Common::Error ResultWithCode(std::uint32_t code) {
  return code == 0 ? Common::Error() : Common::Error(code, ERROR_LOCATION);
}

// Builds the complete text, line number included, so a test can tell one assertion of the control
// from another.
std::string AssertionAt(const char* expression, int line) {
  return Common::Testing::AssertionText(expression, kSource, line);
}

class JobControlTest : public AsyncTest::AssertionsFailTest {};

TEST_F(JobControlTest, TransitionTableHasTheTwentySixMoves) {
  // The whole table is compared in one go, so a move added to or taken from the control has to be
  // repeated in these bytes.
  const JobControl::TransitionTable expected = {0x00, 0x0C, 0x40, 0x00, 0x62, 0x8D, 0x14, 0x06,
                                                0x20, 0x00, 0x08, 0x02, 0x00, 0xC8, 0xAF, 0x00};
  EXPECT_EQ(JobControl::BuildTransitionTable(), expected);
}

// The typical runs, each driven on one thread: when the cancel comes, whether the action
// completes inside its Perform, whether it returns a job, and the result it completes with.
enum class CancelAt { kNever, kBeforePerform, kInsidePerform, kAfterPerform };

struct RunCase {
  const char* name;
  CancelAt cancel;
  // When false, the test itself completes the action after Perform has returned.
  bool completesInsidePerform;
  bool returnsJob;
  std::uint32_t completion;
  // Differs from completion only when a cancel keeps the action from being performed at all.
  std::uint32_t expectedCode;
  JobControl::State expectedState;
  // Stays 0 when the cancel finds no job to pass itself on to, or when the action has already
  // completed by the time its job is returned.
  int expectedJobCancels;
};

TEST_F(JobControlTest, TypicalRunsCompleteTheHandlerOnce) {
  constexpr std::uint32_t kCancel = Async::kCancelled;
  constexpr auto kBegin = JobControl::STATE_BEGIN;
  // Left behind when a cancel was requested but the run ended with a result other than kCancelled.
  // The request is then still open and applies to the next Perform.
  constexpr auto kPending = JobControl::STATE_CANCEL_SCHEDULED_WAIT_ALL;
  // Two rows are worth tracing. For "cancel before Perform" the completion of 0 is never
  // delivered, because the action is not performed, and the handler gets kCancelled. For "cancel
  // inside Perform, then early completion" the success counts: the handler gets 0, the returned
  // job sees no cancel, and the request stays open as kPending.
  const RunCase cases[] = {
      {"plain run", CancelAt::kNever, false, true, 0, 0, kBegin, 0},
      {"plain run, failure", CancelAt::kNever, false, true, kFailure, kFailure, kBegin, 0},
      {"completion inside Perform", CancelAt::kNever, true, false, kFailure, kFailure, kBegin, 0},
      {"cancel while running", CancelAt::kAfterPerform, false, true, kCancel, kCancel, kBegin, 1},
      {"cancel while running, job succeeds", CancelAt::kAfterPerform, false, true, 0, 0, kPending,
       1},
      {"cancel before Perform", CancelAt::kBeforePerform, false, true, 0, kCancel, kBegin, 0},
      {"cancel inside Perform, job", CancelAt::kInsidePerform, false, true, kCancel, kCancel,
       kBegin, 1},
      {"cancel inside Perform, no job", CancelAt::kInsidePerform, false, false, kCancel, kCancel,
       kBegin, 0},
      {"cancel inside Perform, then early completion", CancelAt::kInsidePerform, true, true, 0, 0,
       kPending, 0},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a control of its own, since a case that ends in kPending would cancel the
    // one after it.
    JobControl control;
    RecordingHandler handler;
    auto job = std::make_shared<ScriptedJob>();
    ScriptedAction action([&](Async::ActionHandler& actionHandler) -> std::shared_ptr<Async::Job> {
      if (c.cancel == CancelAt::kInsidePerform) control.Cancel();
      if (c.completesInsidePerform) {
        actionHandler.Completed(ResultWithCode(c.completion));
        // A completion that arrives inside Perform is only stored at this point. The handler is
        // called once the action has returned, when the control also knows whether there is a job.
        EXPECT_EQ(handler.Calls(), 0) << "handed over before the action's Perform returned";
      }
      return c.returnsJob ? job : nullptr;
    });
    if (c.cancel == CancelAt::kBeforePerform) control.Cancel();
    control.Perform(action, handler, nullptr);
    if (c.cancel == CancelAt::kAfterPerform) control.Cancel();
    // Handler() is null if the action was never performed, as after a cancel that came first, and
    // then there is nothing to complete.
    if (!c.completesInsidePerform && action.Handler() != nullptr) {
      action.Handler()->Completed(ResultWithCode(c.completion));
    }
    EXPECT_EQ(handler.Calls(), 1);
    EXPECT_EQ(handler.Last().GetCode(), c.expectedCode);
    EXPECT_EQ(control.GetStateForTesting(), c.expectedState);
    EXPECT_EQ(job->Cancels(), c.expectedJobCancels);
    // The lambda captures job by reference and adds no count, so 1 means that the local variable
    // is the sole owner left.
    EXPECT_EQ(job.use_count(), 1) << "the control keeps no job after the hand-over";
  }
}

TEST_F(JobControlTest, CancelThatNoCancelledResultConsumedCancelsTheNextPerformAtOnce) {
  JobControl control;
  RecordingHandler first;
  auto job = std::make_shared<ScriptedJob>();
  ScriptedAction ignoresCancel([&](Async::ActionHandler&) { return job; });
  control.Perform(ignoresCancel, first, nullptr);
  control.Cancel();
  // The action ends with success despite the cancel, so no kCancelled result uses up the request.
  ignoresCancel.Handler()->Completed(Common::Success);
  ASSERT_EQ(first.Last().GetCode(), 0U);

  RecordingHandler second;
  ScriptedAction next;
  control.Perform(next, second, nullptr);
  EXPECT_EQ(next.Performs(), 0);
  EXPECT_EQ(second.Last().GetCode(), Async::kCancelled);
  // The refused Perform has consumed the open cancel, so a further Perform would start normally.
  EXPECT_EQ(control.GetStateForTesting(), JobControl::STATE_BEGIN);
}

TEST_F(JobControlTest, CancelBeforePerformCompletesAtPreventiveCancelWithoutTheAction) {
  JobControl control;
  RecordingHandler handler;
  ScriptedAction action;
  control.Cancel();
  control.Perform(action, handler, nullptr);

  EXPECT_EQ(action.Performs(), 0);
  ASSERT_EQ(handler.Calls(), 1);
  const Common::ErrorNode* head = handler.Last().GetHead();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->code, Async::kCancelled);
  // A line tag is the source's base plus the line: 0x1ce6880afc17c50 + 155 (0x9B) gives
  // 0x1ce6880afc17ceb.
  EXPECT_EQ(head->lineTag, 0x1ce6880afc17cebULL);
  EXPECT_STREQ(head->function, "PreventiveCancel");
  EXPECT_EQ(head->line, 155U);
  EXPECT_STREQ(head->file, kSource);
}

TEST_F(JobControlTest, FailuresCarryTheDescribersContextAndSuccessesNever) {
  struct Case {
    const char* name;
    bool withDescriber;
    std::uint32_t completion;
    std::uint32_t expectedHead;
    std::uint32_t expectedCause;
  };
  // With a describer, kFailure moves down to become the cause below a kContextError head. Without
  // one it stays the head and the cause reads 0, and a success is passed on bare even when a
  // describer is present.
  const Case cases[] = {
      {"failure, describer", true, kFailure, Async::kContextError, kFailure},
      {"failure, no describer", false, kFailure, kFailure, 0},
      {"success, describer", true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobControl control;
    RecordingHandler handler;
    AsyncTest::FixedDescriber describer(u"reading the store");
    ScriptedAction action([&](Async::ActionHandler& h) {
      h.Completed(ResultWithCode(c.completion));
      return std::shared_ptr<Async::Job>();
    });
    control.Perform(action, handler, c.withDescriber ? &describer : nullptr);
    const Common::Error result = handler.Last();
    EXPECT_EQ(result.GetCode(), c.expectedHead);
    EXPECT_EQ(result.GetSubError().GetCode(), c.expectedCause);
    if (c.expectedHead == Async::kContextError) {
      EXPECT_EQ(result.GetMessage(), u"reading the store");
      // The tag and function of the context node are those given by the describer, not the place
      // in the control that attached it.
      EXPECT_EQ(result.GetHead()->lineTag, 0x5000U + 7);
      EXPECT_STREQ(result.GetHead()->function, "Describe");
    }
  }
}

// The context is only decoration: a describer that throws leaves the failure as it was.
TEST_F(JobControlTest, DescriberThatThrowsLeavesTheFailureAsItWas) {
  // Throws before it can return, so the Description below is there just to complete the function.
  class ThrowingDescriber final : public Async::DescriptiveEntity {
   public:
    explicit ThrowingDescriber(std::function<void()> thrower) : thrower_(std::move(thrower)) {}
    Async::Description Describe() override {
      thrower_();
      return Async::Description(u"never", 0, "describer.cpp", "Describe", 1);
    }

   private:
    std::function<void()> thrower_;
  };
  // One exception is the program's own error type and the other a standard one, because catching
  // either alone would let the other escape.
  const struct {
    const char* name;
    std::function<void()> thrower;
  } cases[] = {
      {"Common::Error", [] { throw Common::Error(0x5E0001, "no text", ERROR_LOCATION); }},
      {"runtime_error", [] { throw std::runtime_error("no text"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobControl control;
    RecordingHandler handler;
    ThrowingDescriber describer(c.thrower);
    // Kept in a variable so that the handler's result can be compared with the whole error and not
    // just with its code.
    const Common::Error failure = ResultWithCode(kFailure);
    ScriptedAction action([&](Async::ActionHandler& h) {
      h.Completed(failure);
      return std::shared_ptr<Async::Job>();
    });
    control.Perform(action, handler, &describer);
    ASSERT_EQ(handler.Calls(), 1);
    EXPECT_EQ(handler.Last(), failure);
    // An empty cause shows that no context node was put on top of the failure.
    EXPECT_TRUE(handler.Last().GetSubError().IsSuccess());
  }
}

// An exception thrown by the action must not leave Perform. It becomes the run's single result,
// with a code and source line that depend on the type thrown.
TEST_F(JobControlTest, ExceptionsOfPerformBecomeDescribedResults) {
  struct Case {
    const char* name;
    std::function<void()> thrower;
    // A success reported before the throw is discarded: the exception decides the result, and the
    // handler is still called just once.
    bool completesFirst;
    std::uint32_t expectedCode;
    std::uint32_t expectedLine;
    // Only a thrown Common::Error can be kept as the cause. For other types this is 0, and a
    // standard exception leaves its text in the message instead.
    std::uint32_t expectedCause;
    const char16_t* messagePart;
  };
  const Case cases[] = {
      {"error after completing", [] { throw Failure(); }, true, Async::kExceptionThrown, 50,
       kFailure, nullptr},
      {"error", [] { throw Failure(); }, false, Async::kExceptionThrown, 50, kFailure, nullptr},
      {"runtime_error", [] { throw std::runtime_error("disk on fire"); }, false,
       Async::kStdExceptionThrown, 55, 0, u"disk on fire"},
      {"other object", [] { throw 42; }, false, Async::kUnknownExceptionThrown, 60, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Common::Testing::RecordingTraceSink sink(true);
    Common::RegisterTraceLogic(&sink);
    JobControl control;
    RecordingHandler handler;
    AsyncTest::FixedDescriber describer(u"context");
    ScriptedAction action([&](Async::ActionHandler& h) -> std::shared_ptr<Async::Job> {
      if (c.completesFirst) h.Completed(Common::Success);
      c.thrower();
      return nullptr;
    });
    control.Perform(action, handler, &describer);
    // Unregistered before the first ASSERT, which returns from the test on failure and would leave
    // a pointer to the destroyed sink registered.
    Common::UnregisterTraceLogic(&sink);

    ASSERT_EQ(handler.Calls(), 1);
    const Common::Error result = handler.Last();
    // The describer is passed in on purpose: its context would make kContextError the head, so the
    // plain code proves that it was not used.
    ASSERT_EQ(result.GetCode(), c.expectedCode) << "no context is put on a failed Perform";
    EXPECT_EQ(result.GetHead()->line, c.expectedLine);
    EXPECT_EQ(result.GetHead()->lineTag, kTagBase + c.expectedLine);
    EXPECT_EQ(result.GetSubError().GetCode(), c.expectedCause);
    EXPECT_EQ(result.GetNumberField("TraceLevel"), 1);
    EXPECT_STREQ(result.GetFieldNames(), "TraceLevel,$module");
    if (c.messagePart) {
      EXPECT_NE(result.GetMessage().find(c.messagePart), Common::String::npos);
    }
    ASSERT_EQ(sink.records.size(), 1U);
    // The record's level is separate from the error's own TraceLevel field, which is 1.
    EXPECT_EQ(sink.records[0].level, 4);
    EXPECT_EQ(sink.records[0].errorCode, c.expectedCode);
    EXPECT_EQ(control.GetStateForTesting(), JobControl::STATE_BEGIN);
  }
}

TEST_F(JobControlTest, ExceptionOfTheHandlerIsTracedAndTheControlStaysUsable) {
  Common::Testing::RecordingTraceSink sink(true);
  Common::RegisterTraceLogic(&sink);
  JobControl control;
  RecordingHandler throwing;
  // The throw happens in the caller's handler after the action has succeeded, so there is no one
  // left to hand an error to and a trace is the only sign of it.
  throwing.onCompleted = [](const Common::Error&) { throw std::logic_error("handler broke"); };
  ScriptedAction action([](Async::ActionHandler& h) {
    h.Completed(Common::Success);
    return std::shared_ptr<Async::Job>();
  });
  control.Perform(action, throwing, nullptr);
  Common::UnregisterTraceLogic(&sink);
  ASSERT_EQ(sink.records.size(), 1U);
  EXPECT_EQ(sink.records[0].errorCode, Async::kStdExceptionThrown);

  RecordingHandler next;
  // Passes only if the control had returned to its initial state before the handler threw.
  control.Perform(action, next, nullptr);
  EXPECT_EQ(next.Calls(), 1);
}

TEST_F(JobControlTest, SecondCompletedIsReportedAndChangesNothing) {
  JobControl control;
  RecordingHandler handler;
  // Both calls arrive before the hand-over. The first result is kept, and the second causes an
  // assertion without replacing it.
  ScriptedAction action([](Async::ActionHandler& h) {
    h.Completed(Common::Success);
    h.Completed(Failure());
    return std::shared_ptr<Async::Job>();
  });
  control.Perform(action, handler, nullptr);
  EXPECT_EQ(handler.Calls(), 1);
  EXPECT_EQ(handler.Last().GetCode(), 0U);
  EXPECT_EQ(TakeAssertions(), std::vector<std::string>{AssertionAt(
                                  "!\"State logic broken. Second Completed() called.\"", 478)});
  // A late duplicate after the hand-over is caught as well.
  action.Handler()->Completed(Failure());
  EXPECT_EQ(handler.Calls(), 1);
  // The earlier text was already taken above, so this one belongs to the late call.
  EXPECT_EQ(TakeAssertions().size(), 1U);
  EXPECT_EQ(control.GetStateForTesting(), JobControl::STATE_BEGIN);
}

TEST_F(JobControlTest, PerformWhileRunningAndPrematureDestructionAreReported) {
  RecordingHandler handler;
  auto job = std::make_shared<ScriptedJob>();
  ScriptedAction running([&](Async::ActionHandler&) { return job; });
  {
    // The inner scope makes the control's destructor run while its job is still unfinished, before
    // the checks that follow.
    JobControl control;
    control.Perform(running, handler, nullptr);
    // The first run is still waiting for its completion, so this call is refused with an
    // assertion.
    control.Perform(running, handler, nullptr);
    EXPECT_EQ(TakeAssertions(), std::vector<std::string>{AssertionAt(
                                    "!\"State logic broken. Second Perform() called.\"", 220)});
  }
  // Only the two states named in the text allow destruction. A run in progress is in neither of
  // them.
  EXPECT_EQ(TakeAssertions(),
            std::vector<std::string>{
                AssertionAt("(state == STATE_BEGIN || state == STATE_CANCEL_SCHEDULED_WAIT_ALL) && "
                            "\"Premature JobControl destruction.\"",
                            140)});
  EXPECT_EQ(job.use_count(), 1) << "the destroyed control released its job";
}

TEST_F(JobControlTest, HandlerMayPerformAgainOrDestroyTheControlInsideCompleted) {
  auto job = std::make_shared<ScriptedJob>();
  ScriptedAction later([&](Async::ActionHandler&) { return job; });
  ScriptedAction inline_([](Async::ActionHandler& h) {
    h.Completed(Common::Success);
    return std::shared_ptr<Async::Job>();
  });

  // Performs again from inside Completed; the new run starts from STATE_BEGIN.
  JobControl control;
  RecordingHandler second;
  RecordingHandler first;
  // The control has to finish its own bookkeeping and return to STATE_BEGIN before it calls the
  // handler, or this nested Perform would be reported as a second one.
  first.onCompleted = [&](const Common::Error&) {
    EXPECT_EQ(control.GetStateForTesting(), JobControl::STATE_BEGIN);
    control.Perform(inline_, second, nullptr);
  };
  control.Perform(later, first, nullptr);
  later.Handler()->Completed(Common::Success);
  EXPECT_EQ(second.Calls(), 1);

  // Destroys the control from inside Completed, on each hand-over path; ASan reports any
  // touch of the control afterwards.
  for (bool early : {false, true}) {
    auto owned = std::make_unique<JobControl>();
    RecordingHandler destroyer;
    // Deletes the control while its own code is still on the call stack, so the control may not
    // use its members once it has called the handler.
    destroyer.onCompleted = [&](const Common::Error&) { owned.reset(); };
    // If early is set, the hand-over comes before Perform returns, and owned is already null at
    // the next line. Otherwise the run stays open until the Completed call below.
    owned->Perform(early ? static_cast<Async::Action&>(inline_) : later, destroyer, nullptr);
    if (!early) later.Handler()->Completed(Common::Success);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(destroyer.Calls(), 1);
  }
}

TEST_F(JobControlTest, ControlIdsComeFromTheirOwnCounter) {
  JobControl a;
  // Created between the two controls so that a counter shared with jobs would leave a gap and make
  // the ids differ by more than 1.
  ScriptedJob job;
  JobControl b;
  EXPECT_EQ(b.GetId(), a.GetId() + 1);
}

}  // namespace
