#include <gtest/gtest.h>

#include <memory>

#include "enterprise/common/async/step_control.h"
#include "enterprise/common/async/waiting_handler.h"
#include "tests/enterprise/common/async/counting_job.h"
#include "tests/enterprise/common/async/job_pump_mode.h"
#include "tests/enterprise/common/async/pool_action.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

namespace JobPump = HostTest::JobPump;

class StepControlConcurrentTest : public AsyncTest::AssertionsFailTest {};

TEST_F(StepControlConcurrentTest, ChainHoppingBetweenPoolThreadsRunsEveryStepOnce) {
  AsyncTest::ScopedJobPumpMode pool(JobPump::Mode::kPool, 4);
  constexpr int kSteps = 2000;
  AsyncTest::AlternatingPoolAction action;
  Async::WaitingHandler waiting(1);
  AsyncTest::CountingJob chain(waiting, action, kSteps);
  EXPECT_TRUE(waiting.Wait(nullptr).IsSuccess());
  JobPump::WaitIdle();
  EXPECT_EQ(action.performs.load(), kSteps);
  EXPECT_EQ(chain.performed, kSteps);
}

}  // namespace
