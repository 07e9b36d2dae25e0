/*
 * Performs a branching action over scripted actions and checks which side runs. Each scripted
 * action returns a job the test already holds and remembers the handler it was given, so comparing
 * pointers shows what was passed through. The refusal of a null choice and the exception from an
 * empty condition are covered separately.
 */
#include "enterprise/common/async/branching_action.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "enterprise/common/async/error.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

using AsyncTest::RecordingHandler;
using AsyncTest::ScriptedAction;

class BranchingActionTest : public AsyncTest::AssertionsFailTest {};

TEST_F(BranchingActionTest, ConditionChoosesTheActionThatGetsTheHandlerAndGivesTheJob) {
  for (const bool condition : {true, false}) {
    SCOPED_TRACE(condition);
    auto thenJob = std::make_shared<AsyncTest::ScriptedJob>();
    auto elseJob = std::make_shared<AsyncTest::ScriptedJob>();
    auto thenAction =
        std::make_shared<ScriptedAction>([&](Async::ActionHandler&) { return thenJob; });
    auto elseAction =
        std::make_shared<ScriptedAction>([&](Async::ActionHandler&) { return elseJob; });
    Async::BranchingAction branch([condition] { return condition; }, thenAction, elseAction);
    RecordingHandler handler;
    const std::shared_ptr<Async::Job> job = branch.Perform(handler);
    const std::shared_ptr<ScriptedAction>& chosen = condition ? thenAction : elseAction;
    EXPECT_EQ(job, condition ? thenJob : elseJob);
    // The addresses must match: the chosen action gets the caller's own handler, not a wrapper
    // around it.
    EXPECT_EQ(chosen->Handler(), &handler);
    // Together with the handler check this proves that the other action was not performed at all.
    EXPECT_EQ(thenAction->Performs() + elseAction->Performs(), 1);
  }
}

TEST_F(BranchingActionTest, NullChosenActionIsRefusedAndAnEmptyConditionThrows) {
  // The condition is false, so the null second action is the one chosen; the valid first action
  // does not rescue the call.
  Async::BranchingAction nullElse(
      Async::BranchingAction([] { return false; }, std::make_shared<ScriptedAction>(), nullptr));
  RecordingHandler handler;
  EXPECT_EQ(nullElse.Perform(handler), nullptr);
  // Asserted rather than expected, because the lines below read the last recorded error.
  ASSERT_EQ(handler.Calls(), 1);
  EXPECT_EQ(handler.Last().GetCode(), Async::kInvalidUse);
  EXPECT_STREQ(handler.Last().GetHead()->file, "enterprise/common/async/branching_action");

  // Building the branch with an empty std::function is accepted; the exception comes only when
  // Perform calls it.
  Async::BranchingAction empty(std::function<bool()>(), std::make_shared<ScriptedAction>(),
                               std::make_shared<ScriptedAction>());
  EXPECT_THROW(empty.Perform(handler), std::bad_function_call);
}

}  // namespace
