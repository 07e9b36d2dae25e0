#include "enterprise/common/async/action_sequence.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "enterprise/common/async/error.h"
#include "tests/enterprise/common/async/job_pump_mode.h"
#include "tests/enterprise/common/async/small_stack_thread.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

using AsyncTest::RecordingHandler;
using AsyncTest::ScriptedAction;

constexpr std::uint32_t kStepFailure = 0x1230060;

Common::Error WithCause(std::uint32_t code, std::uint32_t cause) {
  Common::Error error(code, ERROR_LOCATION);
  error.AddSubError(Common::Error(cause, ERROR_LOCATION));
  return error;
}

// An action that completes inside Perform with the result `script` gives for its n-th
// perform (from 0), and appends its name to `order`.
std::shared_ptr<ScriptedAction> Named(std::string name, std::vector<std::string>& order,
                                      std::function<Common::Error(int)> script = {}) {
  auto performs = std::make_shared<int>(0);
  return std::make_shared<ScriptedAction>(
      [name, &order, script, performs](Async::ActionHandler& handler) {
        order.push_back(name);
        handler.Completed(script ? script((*performs)++) : Common::Success);
        return std::shared_ptr<Async::Job>();
      });
}

class ActionSequenceTest : public AsyncTest::AssertionsFailTest {};

TEST_F(ActionSequenceTest, NothingToPerformSucceedsBeforePerformReturns) {
  for (const bool onlyNullActions : {false, true}) {
    for (const bool cyclic : {false, true}) {
      SCOPED_TRACE(testing::Message() << onlyNullActions << cyclic);
      Async::ActionSequence sequence;
      if (onlyNullActions) {
        sequence.Add(nullptr);
        sequence.Execute(nullptr);
      }
      RecordingHandler handler;
      const std::shared_ptr<Async::Job> job =
          cyclic ? sequence.PerformCyclic(handler) : sequence.Perform(handler);
      EXPECT_EQ(job, nullptr);
      EXPECT_EQ(handler.Calls(), 1);
      EXPECT_TRUE(handler.Last().IsSuccess());
    }
  }
}

// A, B, C where B's results follow the script; the run's result and the order of the
// actions performed.
TEST_F(ActionSequenceTest, ResultsOfTheActionsDecideTheRun) {
  struct Case {
    const char* name;
    bool cyclic;
    std::function<Common::Error(int)> b;
    std::vector<std::string> order;
    std::uint32_t code;   // of the head of the run's result
    std::uint32_t cause;  // somewhere in its chain
  };
  const Case cases[] = {
      {"all succeed", false, {}, {"A", "B", "C"}, 0, 0},
      {"failure ends the run",
       false,
       [](int) { return Common::Error(kStepFailure, ERROR_LOCATION); },
       {"A", "B"},
       Async::kContextError,
       kStepFailure},
      {"break in a sub-error",
       false,
       [](int) { return WithCause(kStepFailure, Async::kSequenceBreak); },
       {"A", "B"},
       0,
       0},
      {"cycle end in a plain run",
       false,
       [](int) { return Async::CycleEnd::Get(); },
       {"A", "B"},
       Async::kContextError,
       Async::kCycleEnd},
      {"cycle end in a cyclic run",
       true,
       [](int n) { return n == 0 ? Common::Success : WithCause(kStepFailure, Async::kCycleEnd); },
       {"A", "B", "C", "A", "B"},
       0,
       0},
      {"break in a cyclic run",
       true,
       [](int n) {
         return n < 2 ? Common::Success : Common::Error(Async::kSequenceBreak, ERROR_LOCATION);
       },
       {"A", "B", "C", "A", "B", "C", "A", "B"},
       0,
       0},
      {"failure in a cyclic run",
       true,
       [](int n) { return n == 0 ? Common::Success : Common::Error(kStepFailure, ERROR_LOCATION); },
       {"A", "B", "C", "A", "B"},
       Async::kContextError,
       kStepFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> order;
    Async::ActionSequence sequence;
    sequence.Add(Named("A", order));
    sequence.Add(Named("B", order, c.b));
    sequence.Add(Named("C", order));
    RecordingHandler handler;
    const std::shared_ptr<Async::Job> job =
        c.cyclic ? sequence.PerformCyclic(handler) : sequence.Perform(handler);
    EXPECT_NE(job, nullptr);
    EXPECT_EQ(order, c.order);
    ASSERT_EQ(handler.Calls(), 1);
    EXPECT_EQ(handler.Last().GetCode(), c.code);
    EXPECT_TRUE(c.cause == 0 || Async::HasErrorCode(handler.Last(), c.cause));
  }
}

TEST_F(ActionSequenceTest, ActionAppendedDuringTheLastOneIsPerformedByTheSameRun) {
  std::vector<std::string> order;
  Async::ActionSequence sequence;
  const std::shared_ptr<ScriptedAction> b = Named("B", order);
  sequence.Add(std::make_shared<ScriptedAction>([&](Async::ActionHandler& handler) {
    order.push_back("A");
    sequence.Add(b);
    handler.Completed(Common::Success);
    return std::shared_ptr<Async::Job>();
  }));
  RecordingHandler handler;
  sequence.Perform(handler);
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(handler.Calls(), 1);
  EXPECT_TRUE(handler.Last().IsSuccess());
}

// A runs until the test completes it, so that the test holds the run's job. The cancel
// comes during A, whose job hears of it, or after B has completed and before C starts.
TEST_F(ActionSequenceTest, CancelStopsTheRunBeforeTheNextAction) {
  for (const bool duringA : {true, false}) {
    SCOPED_TRACE(duringA ? "during A" : "between B and C");
    std::shared_ptr<Async::Job> job;
    auto aJob = std::make_shared<AsyncTest::ScriptedJob>();
    auto a = std::make_shared<ScriptedAction>([&](Async::ActionHandler& handler) {
      aJob->onCancel = [&handler] { handler.Completed(Async::MakeCancelledError(ERROR_LOCATION)); };
      return aJob;
    });
    auto b = std::make_shared<ScriptedAction>([&](Async::ActionHandler& handler) {
      handler.Completed(Common::Success);
      job->Cancel();
      return std::shared_ptr<Async::Job>();
    });
    auto c = std::make_shared<ScriptedAction>();
    Async::ActionSequence sequence;
    for (const auto& action : {a, b, c}) sequence.Add(action);
    RecordingHandler handler;
    job = sequence.Perform(handler);
    ASSERT_NE(job, nullptr);
    if (duringA) {
      job->Cancel();
    } else {
      a->Handler()->Completed(Common::Success);
    }

    EXPECT_EQ(aJob->Cancels(), duringA ? 1 : 0);
    EXPECT_EQ(b->Performs(), duringA ? 0 : 1);
    EXPECT_EQ(c->Performs(), 0);
    ASSERT_EQ(handler.Calls(), 1);
    EXPECT_TRUE(Async::IsCancelled(handler.Last()));
    if (!duringA) {
      EXPECT_STREQ(handler.Last().GetHead()->function, "PreventiveCancel");
    }
  }
}

// Without a service: with one, every turn on the same thread starts a metronome wait.
TEST_F(ActionSequenceTest, MillionSynchronousCompletionsKeepAFlatStack) {
  AsyncTest::ScopedJobPumpMode none(HostTest::JobPump::Mode::kNone, 0);
  constexpr int kActions = 1000000;
  for (const bool cyclic : {false, true}) {
    SCOPED_TRACE(cyclic ? "one action in cycles" : "a million actions");
    int performs = 0;
    auto counting = std::make_shared<ScriptedAction>([&](Async::ActionHandler& handler) {
      ++performs;
      handler.Completed(cyclic && performs == kActions ? Async::CycleEnd::Get() : Common::Success);
      return std::shared_ptr<Async::Job>();
    });
    Async::ActionSequence sequence;
    for (int i = 0; i < (cyclic ? 1 : kActions); ++i) sequence.Add(counting);
    RecordingHandler handler;
    AsyncTest::RunOnSmallStack([&] {
      if (cyclic) {
        sequence.PerformCyclic(handler);
      } else {
        sequence.Perform(handler);
      }
    });
    EXPECT_EQ(performs, kActions);
    ASSERT_EQ(handler.Calls(), 1);
    EXPECT_TRUE(handler.Last().IsSuccess());
  }
}

}  // namespace
