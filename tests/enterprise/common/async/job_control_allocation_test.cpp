// The job control's plain runs allocate nothing: every operator new of this program is
// counted while a run is watched.
#include <gtest/gtest.h>

#include <memory>

#include "enterprise/common/async/job_control.h"
#include "tests/enterprise/common/async/allocation_counter.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

class JobControlAllocationTest : public AsyncTest::AssertionsFailTest {};

TEST_F(JobControlAllocationTest, PlainRunsAllocateNothing) {
  auto job = std::make_shared<AsyncTest::ScriptedJob>();
  AsyncTest::ScriptedAction later([&](Async::ActionHandler&) { return job; });
  AsyncTest::ScriptedAction early([&](Async::ActionHandler& handler) {
    handler.Completed(Common::Success);
    return job;
  });
  AsyncTest::RecordingHandler handler;
  Async::JobControl control;

  AsyncTest::StartCountingAllocations();
  control.Perform(later, handler, nullptr);
  later.Handler()->Completed(Common::Success);
  control.Perform(early, handler, nullptr);
  const int allocations = AsyncTest::StopCountingAllocations();

  EXPECT_EQ(handler.Calls(), 2);
  EXPECT_EQ(allocations, 0);

  // The counter sees allocations at all.
  AsyncTest::StartCountingAllocations();
  auto probe = std::make_unique<int>(1);
  EXPECT_EQ(AsyncTest::StopCountingAllocations(), 1);
}

}  // namespace
