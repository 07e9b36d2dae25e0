/*
 * Builds journals from scripted steps and checks the order in which the steps run, the result that
 * the handler receives and the moment at which waiters are answered. Steps append their names to a
 * log in the fixture, and taking the log also empties it, so each check sees just what ran since
 * the previous one. A held step leaves its handler in the fixture and stays unfinished until the
 * test completes it, which lets a test cancel, perform again or destroy the journal in the middle
 * of a run.
 */
#include "enterprise/common/async/journal.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "enterprise/common/async/condition.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/job_control.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

using AsyncTest::RecordingHandler;
using AsyncTest::ScriptedAction;
using Strings = std::vector<std::string>;

constexpr std::uint32_t kFailure = 0x12300B0;

// Steps log their name when performed and complete inside their Perform with `result`, or
// run until the test completes them when `held` is set.
class JournalTest : public AsyncTest::AssertionsFailTest {
 protected:
  // The name and result are copied into the lambda because the step runs long after this call. The
  // fixture is captured by pointer and has to outlive the step.
  std::shared_ptr<ScriptedAction> Step(const std::string& name,
                                       const Common::Error& result = Common::Success) {
    return std::make_shared<ScriptedAction>(
        [this, name, result](Async::ActionHandler& h) -> std::shared_ptr<Async::Job> {
          log_.push_back(name);
          h.Completed(result);
          return nullptr;
        });
  }
  // A step that runs until Finish is called.
  std::shared_ptr<ScriptedAction> HeldStep(const std::string& name) {
    // There is one slot for the handler, so if a second held step is performed, Finish completes
    // that one and the earlier handler is lost.
    return std::make_shared<ScriptedAction>([this, name](Async::ActionHandler& h) {
      log_.push_back(name);
      held_ = &h;
      return heldJob_;
    });
  }
  // Valid only after a held step has been performed, since held_ is null until then.
  void Finish(const Common::Error& result = Common::Success) { held_->Completed(result); }
  // The exchange leaves log_ empty for the next check.
  Strings TakeLog() { return std::exchange(log_, {}); }

  Strings log_;
  Async::ActionHandler* held_ = nullptr;
  std::shared_ptr<AsyncTest::ScriptedJob> heldJob_ = std::make_shared<AsyncTest::ScriptedJob>();
};

// Yields the given answers in turn, then true.
Async::Condition Answers(std::vector<bool> answers) {
  // The position is shared through a pointer because a Condition may be copied: all copies then
  // advance through the same list of answers.
  auto next = std::make_shared<std::size_t>(0);
  return [answers = std::move(answers), next] {
    // Given {false, false, true}, the calls yield false, false, true and from then on true. The
    // final true makes sure that a cyclic journal with this exit cannot run forever.
    return *next < answers.size() ? answers[(*next)++] : true;
  };
}

TEST_F(JournalTest, JournalWithoutStatementsSucceedsBeforePerformReturns) {
  for (const bool cyclic : {false, true}) {
    SCOPED_TRACE(cyclic);
    std::unique_ptr<Async::Journal> journal =
        cyclic ? std::make_unique<Async::CyclicJournal>() : std::make_unique<Async::Journal>();
    // A cyclic journal repeats until an exit holds or a step fails, so this one needs an exit that
    // holds at once.
    if (cyclic) journal->ExitIf(Async::AlwaysTrue());
    RecordingHandler handler;
    const std::shared_ptr<Async::Job> job = journal->Perform(handler);
    // The cyclic one has its exit for a statement, whose run is a job.
    EXPECT_EQ(job.get() == nullptr, !cyclic);
    ASSERT_EQ(handler.Calls(), 1);
    EXPECT_TRUE(handler.Last().IsSuccess());
  }
}

TEST_F(JournalTest, ConditionalStepsRunOnlyWhenTheirConditionHoldsAtThatPoint) {
  Async::Journal journal;
  bool late = false;
  journal.Execute(Step("A"));
  journal.ExecuteIf(Async::AlwaysFalse(), Step("skipped"));
  journal.ExecuteIf(Async::Negate(Async::AlwaysFalse()), Step("B"));
  journal.Execute(std::make_shared<ScriptedAction>([&](Async::ActionHandler& h) {
    late = true;
    h.Completed(Common::Success);
    return std::shared_ptr<Async::Job>();
  }));
  // The variable late is still false when this statement is added and turns true in the step
  // before it. Seeing C instead of "not C" proves that the condition is evaluated when the run
  // arrives here.
  journal.ExecuteIf([&] { return late; }, Step("C"), Step("not C"));
  journal.ExecuteIf(Async::AlwaysFalse(), Step("not D"), Step("D"));
  RecordingHandler handler;
  const std::shared_ptr<Async::Job> job = journal.Perform(handler);
  EXPECT_EQ(TakeLog(), (Strings{"A", "B", "C", "D"}));
  EXPECT_TRUE(handler.Last().IsSuccess());
}

TEST_F(JournalTest, ExitEndsAPlainRunWithSuccessAndTheStatementsAfterItNeverRun) {
  Async::Journal journal;
  journal.Execute(Step("A"));
  journal.ExitIf(Async::AlwaysFalse());
  journal.Execute(Step("B"));
  // Ends the run as a success, not as a cancellation or an error. The exit above does not hold and
  // lets the run pass on to B.
  journal.ExitIf(Async::AlwaysTrue());
  journal.Execute(Step("never"));
  RecordingHandler handler;
  const std::shared_ptr<Async::Job> job = journal.Perform(handler);
  EXPECT_EQ(TakeLog(), (Strings{"A", "B"}));
  ASSERT_EQ(handler.Calls(), 1);
  EXPECT_TRUE(handler.Last().IsSuccess());
}

TEST_F(JournalTest, CyclicJournalRepeatsItsStatementsUntilTheExitHolds) {
  Async::CyclicJournal journal;
  journal.Execute(Step("A"));
  journal.Execute(Step("B"));
  // Evaluated once in each cycle, after B. The first two answers let the cycle go on to "after",
  // and the third ends the run before it.
  journal.ExitIf(Answers({false, false, true}));
  journal.Execute(Step("after"));
  RecordingHandler handler;
  const std::shared_ptr<Async::Job> job = journal.Perform(handler);
  // Two full cycles of three steps, then A and B of the third: eight entries.
  EXPECT_EQ(TakeLog(), (Strings{"A", "B", "after", "A", "B", "after", "A", "B"}));
  ASSERT_EQ(handler.Calls(), 1);
  EXPECT_TRUE(handler.Last().IsSuccess());
}

TEST_F(JournalTest, FailingStepEndsTheCyclesWithItsFailure) {
  Async::CyclicJournal journal;
  int cycles = 0;
  // This exit never holds, so the failure in the third cycle is the only thing that can end the
  // run.
  journal.ExitIf(Async::AlwaysFalse());
  journal.Execute(std::make_shared<ScriptedAction>([&](Async::ActionHandler& h) {
    // The counter is raised before the comparison, so cycles 1 and 2 succeed and cycle 3 fails. A
    // count of 3 afterwards shows that no fourth cycle was started.
    h.Completed(++cycles == 3 ? Common::Error(kFailure, ERROR_LOCATION) : Common::Success);
    return std::shared_ptr<Async::Job>();
  }));
  RecordingHandler handler;
  const std::shared_ptr<Async::Job> job = journal.Perform(handler);
  EXPECT_EQ(cycles, 3);
  ASSERT_EQ(handler.Calls(), 1);
  EXPECT_TRUE(Async::HasErrorCode(handler.Last(), kFailure));
}

TEST_F(JournalTest, FutureStepRunsTheActionItsSlotHoldsWhenTheRunGetsThere) {
  Async::Journal journal;
  Async::Future<std::unique_ptr<Async::Action>> made;
  journal.Execute(std::make_shared<ScriptedAction>([&](Async::ActionHandler& h) {
    *made.Holder() = std::make_unique<ScriptedAction>([this](Async::ActionHandler& inner) {
      log_.push_back("made");
      inner.Completed(Common::Success);
      return std::shared_ptr<Async::Job>();
    });
    h.Completed(Common::Success);
    return std::shared_ptr<Async::Job>();
  }));
  // The slot is still empty here. The step above fills it during the run, so the journal must look
  // into it only when it reaches this statement.
  journal.Execute(made);
  RecordingHandler handler;
  const std::shared_ptr<Async::Job> first = journal.Perform(handler);
  EXPECT_EQ(TakeLog(), Strings{"made"});
  EXPECT_TRUE(handler.Last().IsSuccess());

  Async::Journal empty;
  // Nothing ever fills this slot, and the run ends with kInvalidUse instead of calling through a
  // null action.
  empty.Execute(Async::Future<std::unique_ptr<Async::Action>>());
  RecordingHandler refused;
  const std::shared_ptr<Async::Job> second = empty.Perform(refused);
  EXPECT_TRUE(Async::HasErrorCode(refused.Last(), Async::kInvalidUse));
}

TEST_F(JournalTest, WaitsPerformedBeforeAFailingRunComeAfterTheJournalsHandler) {
  Async::Journal journal;
  journal.Execute(HeldStep("A"));
  const std::unique_ptr<Async::Action> result = journal.WaitForResult();
  const std::unique_ptr<Async::Action> completion = journal.WaitForCompletion();
  Async::JobControl resultControl, completionControl;
  RecordingHandler resultWaiter, completionWaiter, handler;
  resultWaiter.onCompleted = [this](const Common::Error&) { log_.push_back("result wait"); };
  completionWaiter.onCompleted = [this](const Common::Error&) {
    log_.push_back("completion wait");
  };
  handler.onCompleted = [this](const Common::Error&) { log_.push_back("handler"); };
  // Both waits are started before the journal runs, so they are already registered when the run
  // begins. The result wait goes first, yet it is answered last.
  resultControl.Perform(*result, resultWaiter, nullptr);
  completionControl.Perform(*completion, completionWaiter, nullptr);

  const std::shared_ptr<Async::Job> job = journal.Perform(handler);
  // Cancelling this wait neither answers it early nor stops the run: it is still answered after
  // the journal's handler, and with success.
  completionControl.Cancel();
  Finish(Common::Error(kFailure, ERROR_LOCATION));
  EXPECT_EQ(TakeLog(), (Strings{"A", "handler", "completion wait", "result wait"}));
  EXPECT_TRUE(Async::HasErrorCode(handler.Last(), kFailure));
  // The two kinds of wait differ in what they report. Waiting for the result passes on the run's
  // failure, while waiting for completion says only that the run has ended.
  EXPECT_TRUE(Async::HasErrorCode(resultWaiter.Last(), kFailure));
  EXPECT_TRUE(completionWaiter.Last().IsSuccess());
}

TEST_F(JournalTest, JournalWithAWaiterRefusesAPerformWhileItsRunGoesOn) {
  Async::Journal journal;
  journal.Execute(HeldStep("A"));
  const std::unique_ptr<Async::Action> wait = journal.WaitForCompletion();
  Async::JobControl waitControl;
  RecordingHandler waiter, first, second;
  waitControl.Perform(*wait, waiter, nullptr);
  const std::shared_ptr<Async::Job> running = journal.Perform(first);

  // The refusal is complete when the call returns: there is no job, and the second handler already
  // has its kInvalidUse.
  EXPECT_EQ(journal.Perform(second), nullptr);
  ASSERT_EQ(second.Calls(), 1);
  EXPECT_EQ(second.Last().GetCode(), Async::kInvalidUse);

  Finish();
  EXPECT_EQ(first.Calls(), 1);
  EXPECT_EQ(waiter.Calls(), 1);
  // The end of the accepted run must not reach the refused handler a second time.
  EXPECT_EQ(second.Calls(), 1);
  RecordingHandler third;
  const std::shared_ptr<Async::Job> again = journal.Perform(third);
  // One A for each of the two accepted runs. The refused Perform did not run the step.
  EXPECT_EQ(TakeLog(), (Strings{"A", "A"}));
  Finish();
  EXPECT_EQ(third.Calls(), 1);
}

// The run keeps its segments, its waiters and its running state once the journal is gone.
TEST_F(JournalTest, RunOutlivesItsJournal) {
  auto journal = std::make_unique<Async::Journal>();
  journal->Execute(Step("A"));
  journal->ExitIf(Async::AlwaysFalse());
  journal->Execute(HeldStep("B"));
  // This exit and step C come after the held step, so they are reached only once the journal has
  // been destroyed.
  journal->ExitIf(Async::AlwaysFalse());
  journal->Execute(Step("C"));
  const std::unique_ptr<Async::Action> wait = journal->WaitForResult();
  Async::JobControl waitControl;
  RecordingHandler waiter, handler;
  waitControl.Perform(*wait, waiter, nullptr);
  const std::shared_ptr<Async::Job> job = journal->Perform(handler);
  // B is still unfinished here. Destroying the journal neither ends the run nor answers the
  // waiter.
  journal.reset();
  EXPECT_EQ(waiter.Calls(), 0);
  Finish();
  EXPECT_EQ(TakeLog(), (Strings{"A", "B", "C"}));
  EXPECT_TRUE(handler.Last().IsSuccess());
  EXPECT_EQ(waiter.Calls(), 1);
}

TEST_F(JournalTest, NegationOfAnEmptyConditionThrowsWhenEvaluated) {
  EXPECT_TRUE(Async::Negate(Async::AlwaysFalse())());
  EXPECT_FALSE(Async::Negate(Async::AlwaysTrue())());
  // Wrapping an empty condition is allowed. The exception comes from the call to the empty
  // function inside, so the mistake shows only when the condition is evaluated.
  const Async::Condition negated = Async::Negate(Async::Condition());
  EXPECT_THROW(negated(), std::bad_function_call);
}

}  // namespace
