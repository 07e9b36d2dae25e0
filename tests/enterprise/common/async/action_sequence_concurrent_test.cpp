#include <gtest/gtest.h>

#include <memory>

#include "enterprise/common/async/action_sequence.h"
#include "enterprise/common/async/waiting_handler.h"
#include "tests/enterprise/common/async/job_pump_mode.h"
#include "tests/enterprise/common/async/pool_action.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

namespace JobPump = HostTest::JobPump;

class ActionSequenceConcurrentTest : public AsyncTest::AssertionsFailTest {};

TEST_F(ActionSequenceConcurrentTest, RunHoppingBetweenPoolThreadsPerformsEveryActionOnce) {
  AsyncTest::ScopedJobPumpMode pool(JobPump::Mode::kPool, 4);
  constexpr int kActions = 2000;
  auto action = std::make_shared<AsyncTest::AlternatingPoolAction>();
  Async::ActionSequence sequence;
  for (int i = 0; i < kActions; ++i) sequence.Add(action);
  Async::WaitingHandler waiting(1);
  const std::shared_ptr<Async::Job> job = sequence.Perform(waiting);
  EXPECT_TRUE(waiting.Wait(nullptr).IsSuccess());
  JobPump::WaitIdle();
  EXPECT_EQ(action->performs.load(), kActions);
}

}  // namespace
