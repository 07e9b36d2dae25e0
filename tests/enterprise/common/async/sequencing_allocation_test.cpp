// Runs of sequences and step chains allocate their job and nothing per action or step:
// every operator new of this program is counted while a run is watched.
#include <gtest/gtest.h>

#include <memory>

#include "enterprise/common/async/action_sequence.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/immediate_result_action.h"
#include "tests/enterprise/common/async/allocation_counter.h"
#include "tests/enterprise/common/async/counting_job.h"
#include "tests/enterprise/common/async/job_pump_mode.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

// Without a service: with one, every turn on the same thread starts a metronome wait.
class SequencingAllocationTest : public AsyncTest::AssertionsFailTest {
 protected:
  // Shared constants and texts are made on their first use: by a run before the watched
  // one.
  AsyncTest::ScopedJobPumpMode none_{HostTest::JobPump::Mode::kNone, 0};
  const std::shared_ptr<Async::Action> action_ = Async::ImmediateResultAction::Create();
};

TEST_F(SequencingAllocationTest, SequenceRunAllocatesOneJob) {
  for (const int actions : {10, 1000}) {
    SCOPED_TRACE(actions);
    Async::ActionSequence sequence;
    for (int i = 0; i < actions; ++i) sequence.Add(action_);
    AsyncTest::RecordingHandler handler;
    sequence.Perform(handler);
    AsyncTest::StartCountingAllocations();
    const std::shared_ptr<Async::Job> job = sequence.Perform(handler);
    EXPECT_EQ(AsyncTest::StopCountingAllocations(), 1);
    EXPECT_EQ(handler.Calls(), 2);
  }
}

TEST_F(SequencingAllocationTest, StepChainAllocatesItsControlAndCounter) {
  for (const int steps : {10, 1000}) {
    SCOPED_TRACE(steps);
    AsyncTest::RecordingHandler handler;
    { AsyncTest::CountingJob warm(handler, *action_, steps); }
    AsyncTest::StartCountingAllocations();
    AsyncTest::CountingJob chain(handler, *action_, steps);
    EXPECT_EQ(AsyncTest::StopCountingAllocations(), 2);
    EXPECT_EQ(chain.performed, steps);
    EXPECT_EQ(handler.Calls(), 2);
  }
}

}  // namespace
