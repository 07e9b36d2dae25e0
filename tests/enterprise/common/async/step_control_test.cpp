#include "enterprise/common/async/step_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "enterprise/common/async/error.h"
#include "enterprise/common/async/immediate_result_action.h"
#include "tests/core/common/assertion_recorder.h"
#include "tests/enterprise/common/async/counting_job.h"
#include "tests/enterprise/common/async/job_pump_mode.h"
#include "tests/enterprise/common/async/small_stack_thread.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

using AsyncTest::CountingJob;
using AsyncTest::RecordingHandler;
using AsyncTest::ScriptedAction;

constexpr std::uint32_t kActionFailure = 0x1230080;
constexpr std::uint32_t kStepFailure = 0x1230081;
constexpr char kSource[] = "enterprise/common/async/step_control";

// A step whose body a test writes; it keeps what it received.
class ScriptedStep : public Async::StepHandler {
 public:
  explicit ScriptedStep(std::function<Common::Error()> body = {}, bool takesResult = false)
      : body_(std::move(body)), takesResult_(takesResult) {}

  Common::Error Step(const Common::Error& previous) override {
    ++calls;
    received = previous;
    return body_ ? body_() : Common::Success;
  }
  bool TakesResult() override { return takesResult_; }

  int calls = 0;
  Common::Error received;

 private:
  std::function<Common::Error()> body_;
  bool takesResult_;
};

// A step control initialized with a final handler and a describing job.
class StepControlTest : public AsyncTest::AssertionsFailTest {
 protected:
  void Initialize(Async::StepHandler* rollback) { steps->Initialize(final, rollback, &job); }

  std::shared_ptr<Async::StepControl> steps = std::make_shared<Async::StepControl>();
  AsyncTest::ScriptedJob job;
  RecordingHandler final;
};

TEST_F(StepControlTest, StepThatStartsNothingEndsTheChainWithItsResult) {
  struct Case {
    Common::Error stepResult;
    std::uint32_t finalCode;
  };
  const Case cases[] = {{Async::StepsFinished::Get(), 0},
                        {Common::Success, 0},
                        {Common::Error(kStepFailure, ERROR_LOCATION), kStepFailure}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stepResult.GetCode());
    steps = std::make_shared<Async::StepControl>();
    RecordingHandler handler;
    steps->Initialize(handler, nullptr, &job);
    ScriptedStep step([&] { return c.stepResult; });
    const std::unique_ptr<Async::Action> action = Async::ImmediateResultAction::Create();
    steps->PerformStep(*action, &step);
    EXPECT_EQ(step.calls, 1);
    ASSERT_EQ(handler.Calls(), 1);
    EXPECT_EQ(handler.Last().GetCode(), c.finalCode);
  }
}

TEST_F(StepControlTest, StepThatStartsAnActionAndFailsIsReportedAndTheChainGoesOn) {
  Initialize(nullptr);
  ScriptedAction later(
      [](Async::ActionHandler&) { return std::make_shared<AsyncTest::ScriptedJob>(); });
  ScriptedStep last;
  ScriptedStep first([&] {
    steps->PerformStep(later, &last);
    return Common::Error(kStepFailure, ERROR_LOCATION);
  });
  const std::unique_ptr<Async::Action> start = Async::ImmediateResultAction::Create();
  steps->PerformStep(*start, &first);
  EXPECT_EQ(TakeAssertions(),
            std::vector<std::string>{Common::Testing::AssertionText(
                "stepResult == Common::Success && \"Logic broken\"", kSource, 163)});
  EXPECT_EQ(final.Calls(), 0);

  later.Handler()->Completed(Common::Success);
  EXPECT_EQ(last.calls, 1);
  ASSERT_EQ(final.Calls(), 1);
  EXPECT_TRUE(final.Last().IsSuccess());
}

// Where a failed action goes: to a continuation that takes results, else to the rollback
// step, else to the final handler. Step results: the continuation's 0x...82, the
// rollback's 0x...83.
TEST_F(StepControlTest, FailedActionGoesToTheFirstStepThatTakesIt) {
  enum Continuation { kNone, kPlain, kTakesResult };
  struct Case {
    const char* name;
    Continuation continuation;
    bool rollback;
    Common::Error actionResult;
    int continuationCalls;
    int rollbackCalls;
    std::uint32_t finalCode;
    std::uint32_t finalCause;
  };
  const Case cases[] = {
      {"takes results", kTakesResult, true, Common::Error(kActionFailure, ERROR_LOCATION), 1, 0,
       0x1230082, 0},
      {"rollback", kPlain, true, Common::Error(kActionFailure, ERROR_LOCATION), 0, 1, 0x1230083, 0},
      {"final handler", kPlain, false, Common::Error(kActionFailure, ERROR_LOCATION), 0, 0,
       Async::kContextError, kActionFailure},
      {"null continuation, steps finished", kNone, false, Async::StepsFinished::Get(), 0, 0,
       Async::kContextError, Async::kStepsFinished},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    steps = std::make_shared<Async::StepControl>();
    RecordingHandler handler;
    ScriptedStep continuation([] { return Common::Error(0x1230082, ERROR_LOCATION); },
                              c.continuation == kTakesResult);
    ScriptedStep rollback([] { return Common::Error(0x1230083, ERROR_LOCATION); });
    steps->Initialize(handler, c.rollback ? &rollback : nullptr, &job);
    const std::unique_ptr<Async::Action> action =
        Async::ImmediateResultAction::Create(c.actionResult);
    steps->PerformStep(*action, c.continuation == kNone ? nullptr : &continuation);

    EXPECT_EQ(continuation.calls, c.continuationCalls);
    EXPECT_EQ(rollback.calls, c.rollbackCalls);
    Async::StepHandler* const taker = c.continuationCalls ? &continuation
                                      : c.rollbackCalls   ? &rollback
                                                          : nullptr;
    if (taker != nullptr) {
      EXPECT_TRUE(Async::HasErrorCode(static_cast<ScriptedStep*>(taker)->received, kActionFailure));
    }
    ASSERT_EQ(handler.Calls(), 1);
    EXPECT_EQ(handler.Last().GetCode(), c.finalCode);
    EXPECT_TRUE(c.finalCause == 0 || Async::HasErrorCode(handler.Last(), c.finalCause));
  }
}

// Nothing of a step may escape into the job control, which would drop it and leave the
// chain without an end.
TEST_F(StepControlTest, WhateverAStepThrowsReachesTheFinalHandler) {
  struct Case {
    const char* name;
    std::function<Common::Error()> body;
    std::uint32_t code;
    const char* function;
    std::uint32_t line;
    std::u16string message;
  };
  const Case cases[] = {
      {"error", []() -> Common::Error { throw Common::Error(kStepFailure, ERROR_LOCATION); },
       Async::kExceptionThrown, "DescribeException", 54, u"The operation 'Step' threw an error."},
      {"bad_alloc", []() -> Common::Error { throw std::bad_alloc(); }, Async::kStdExceptionThrown,
       "DescribeStdException", 59, u"The operation 'Step' threw an exception: std::bad_alloc"},
      {"int", []() -> Common::Error { throw 7; }, Async::kUnknownExceptionThrown,
       "DescribeUnknownException", 64, u"The operation 'Step' threw an unknown exception."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    steps = std::make_shared<Async::StepControl>();
    RecordingHandler handler;
    steps->Initialize(handler, nullptr, &job);
    ScriptedStep step(c.body);
    const std::unique_ptr<Async::Action> action = Async::ImmediateResultAction::Create();
    steps->PerformStep(*action, &step);

    ASSERT_EQ(handler.Calls(), 1);
    const Common::Error result = handler.Last();
    EXPECT_EQ(result.GetCode(), c.code);
    EXPECT_EQ(result.GetMessage(), c.message);
    EXPECT_STREQ(result.GetHead()->file, kSource);
    EXPECT_STREQ(result.GetHead()->function, c.function);
    EXPECT_EQ(result.GetHead()->lineTag, 0x2e3870e85977c80dULL + c.line);
    EXPECT_EQ(result.GetSubError().GetCode(), c.code == Async::kExceptionThrown ? kStepFailure : 0);
  }
}

// The rollback step runs straight from the failed action's completion, outside any loop:
// when the action it starts completes at once and the chain's owner lets go, the step
// returns into a control that is gone.
TEST_F(StepControlTest, StepThatEndedTheChainReturnsAfterTheControlIsGone) {
  ScriptedAction failing(
      [](Async::ActionHandler&) { return std::make_shared<AsyncTest::ScriptedJob>(); });
  ScriptedAction last(
      [](Async::ActionHandler&) { return std::make_shared<AsyncTest::ScriptedJob>(); });
  ScriptedStep rollback([&] {
    steps->PerformStep(last, nullptr);
    last.Handler()->Completed(Common::Success);
    return Common::Success;
  });
  Initialize(&rollback);
  final.onCompleted = [this](const Common::Error&) { steps.reset(); };
  steps->PerformStep(failing, nullptr);
  failing.Handler()->Completed(Common::Error(kActionFailure, ERROR_LOCATION));

  EXPECT_EQ(rollback.calls, 1);
  ASSERT_EQ(final.Calls(), 1);
  EXPECT_TRUE(final.Last().IsSuccess());
  EXPECT_EQ(steps, nullptr);
}

// Without a service: with one, every turn on the same thread starts a metronome wait.
TEST_F(StepControlTest, MillionStepsKeepAFlatStack) {
  AsyncTest::ScopedJobPumpMode none(HostTest::JobPump::Mode::kNone, 0);
  constexpr int kSteps = 1000000;
  const std::unique_ptr<Async::Action> action = Async::ImmediateResultAction::Create();
  std::unique_ptr<CountingJob> chain;
  AsyncTest::RunOnSmallStack(
      [&] { chain = std::make_unique<CountingJob>(final, *action, kSteps); });
  EXPECT_EQ(chain->performed, kSteps);
  ASSERT_EQ(final.Calls(), 1);
  EXPECT_TRUE(final.Last().IsSuccess());
}

TEST_F(StepControlTest, CancelOfTheCompositionReachesTheRunningStepAction) {
  auto running = std::make_shared<AsyncTest::ScriptedJob>();
  ScriptedAction action([&](Async::ActionHandler& handler) {
    running->onCancel = [&handler] {
      handler.Completed(Async::MakeCancelledError(ERROR_LOCATION));
    };
    return running;
  });
  CountingJob chain(final, action, 2);
  chain.Cancel();
  EXPECT_EQ(running->Cancels(), 1);
  ASSERT_EQ(final.Calls(), 1);
  EXPECT_TRUE(Async::IsCancelled(final.Last()));
  EXPECT_EQ(chain.performed, 1);
}

}  // namespace
