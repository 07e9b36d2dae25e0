/*
 * Checks that a wrapped action cannot be cancelled from outside and still reports its own result.
 * The test holds both ends: it cancels the job given to the caller, then completes the inner
 * action by hand through the handler that action received.
 */
#include "enterprise/common/async/disable_cancel.h"

#include <gtest/gtest.h>

#include <memory>

#include "enterprise/common/async/error.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

using AsyncTest::RecordingHandler;
using AsyncTest::ScriptedAction;

class DisableCancelTest : public AsyncTest::AssertionsFailTest {};

TEST_F(DisableCancelTest, CancelLeavesTheOwnedActionToItsOwnResult) {
  auto ownedJob = std::make_shared<AsyncTest::ScriptedJob>();
  auto owned = std::make_unique<ScriptedAction>([&](Async::ActionHandler&) { return ownedJob; });
  // Taken before the move, which leaves the unique_ptr empty; the test needs it later to reach the
  // inner handler.
  ScriptedAction* const ownedAction = owned.get();
  const std::unique_ptr<Async::Action> action = Async::DisableCancel(std::move(owned));
  RecordingHandler handler;
  const std::shared_ptr<Async::Job> job = action->Perform(handler);
  ASSERT_NE(job, nullptr);
  // The caller gets a job other than the inner one, so Cancel does not act on the inner job
  // directly.
  EXPECT_NE(job, ownedJob);
  job->Cancel();
  EXPECT_EQ(ownedJob->Cancels(), 0);
  EXPECT_EQ(handler.Calls(), 0);

  ownedAction->Handler()->Completed(Common::Error(0x1230070, ERROR_LOCATION));
  ASSERT_EQ(handler.Calls(), 1);
  // The result arrives wrapped: the outer code is the context error and the inner action's
  // 0x1230070 sits one level below.
  EXPECT_EQ(handler.Last().GetCode(), Async::kContextError);
  EXPECT_EQ(handler.Last().GetSubError().GetCode(), 0x1230070U);
}

TEST_F(DisableCancelTest, NothingOwnedIsRefused) {
  // Wrapping null still yields an action; the refusal comes at Perform, as a null job plus one
  // error to the handler.
  const std::unique_ptr<Async::Action> action = Async::DisableCancel(nullptr);
  RecordingHandler handler;
  EXPECT_EQ(action->Perform(handler), nullptr);
  ASSERT_EQ(handler.Calls(), 1);
  EXPECT_EQ(handler.Last().GetCode(), Async::kInvalidUse);
}

}  // namespace
