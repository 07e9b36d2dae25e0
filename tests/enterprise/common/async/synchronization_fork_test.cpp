/*
 * A fork on the callback chain holds pending work and gives it away when a synchronization request
 * or a metronome tick arrives. With a service the work goes to the service's queue; without one it
 * runs on the requesting thread. The first two tests accept either setup and ask GetService which
 * one they have, while the last one forces a manual pump.
 */
#include "enterprise/common/async/synchronization_fork.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "core/common/trace.h"
#include "enterprise/common/async/job_control.h"
#include "enterprise/common/async/service.h"
#include "enterprise/common/async/waiting_handler.h"
#include "tests/core/common/recording_trace_sink.h"
#include "tests/enterprise/common/async/job_pump_mode.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

namespace JobPump = HostTest::JobPump;

class FunctionWork : public Async::Work {
 public:
  explicit FunctionWork(std::function<Common::Error()> run) : run_(std::move(run)) {}
  Common::Error Run() override { return run_(); }
  void Discard() override {}

 private:
  std::function<Common::Error()> run_;
};

// Hands out one work, once.
class OneWorkFork : public Async::SynchronizationFork {
 public:
  explicit OneWorkFork(std::unique_ptr<Async::Work> work) : work_(std::move(work)) {}
  // Ticks must end while work_ and the overrides still exist; by the time the base destructor
  // runs, a tick could no longer reach them.
  ~OneWorkFork() override { StopMetronome(); }

 protected:
  bool ShouldFork() override { return work_ != nullptr; }
  // Moving out leaves work_ null, so ShouldFork answers false from then on.
  std::unique_ptr<Async::Work> TakeWork() override { return std::move(work_); }

 private:
  std::unique_ptr<Async::Work> work_;
};

class SynchronizationForkTest : public AsyncTest::AssertionsFailTest {};

// The pending work completes the action that the thread waits for, so a work that did not
// leave before the thread blocked would block it for good.
TEST_F(SynchronizationForkTest, PendingWorkLeavesBeforeTheThreadBlocks) {
  const bool withService = Async::GetService() != nullptr;
  // The body returns a job and completes nothing, so the wait stays open until the forked work
  // calls the handler.
  AsyncTest::ScriptedAction action(
      [](Async::ActionHandler&) { return std::make_shared<AsyncTest::ScriptedJob>(); });
  Async::JobControl control;
  Async::WaitingHandler waiting(1);
  control.Perform(action, waiting, nullptr);
  std::thread::id ranOn;
  {
    OneWorkFork fork(std::make_unique<FunctionWork>([&]() -> Common::Error {
      ranOn = std::this_thread::get_id();
      action.Handler()->Completed(Common::Error(0x1230040, ERROR_LOCATION));
      return Common::Success;
    }));
    // Nothing here calls Synchronize, so the work can only leave because Wait sends the request
    // itself before it blocks.
    EXPECT_EQ(waiting.Wait(nullptr).GetCode(), 0x1230040U);
  }
  // Wait may return while the work is still on its way out; it must end before the locals it
  // captured by reference go away.
  if (withService) JobPump::WaitIdle();
  EXPECT_EQ(ranOn == std::this_thread::get_id(), !withService);
}

TEST_F(SynchronizationForkTest, FailureOfAForkedWorkIsOnlyTraced) {
  Common::Testing::RecordingTraceSink sink(true);
  Common::RegisterTraceLogic(&sink);
  {
    OneWorkFork fork(
        std::make_unique<FunctionWork>([] { return Common::Error(0x1230041, ERROR_LOCATION); }));
    Async::Synchronize(nullptr);
    // The work may run on another thread, so it has to finish before the sink is unregistered and
    // its records are counted.
    if (Async::GetService() != nullptr) JobPump::WaitIdle();
  }
  Common::UnregisterTraceLogic(&sink);
  ASSERT_EQ(sink.records.size(), 1U);
  EXPECT_EQ(sink.records[0].level, 1);
  EXPECT_EQ(sink.records[0].errorCode, 0x1230041U);
}

TEST_F(SynchronizationForkTest, TickHandsThePendingWorkToTheService) {
  // Manual mode keeps the work queued until RunOneWork, so the queue count of 1 can be read before
  // anything runs.
  AsyncTest::ScopedJobPumpMode manual(JobPump::Mode::kManual, 0);
  JobPump::SetMetronomePeriod(0);
  int runs = 0;
  OneWorkFork fork(std::make_unique<FunctionWork>([&] {
    ++runs;
    return Common::Success;
  }));
  fork.StartMetronome();
  JobPump::TickNow();
  EXPECT_EQ(fork.requests.load(), 1);
  EXPECT_EQ(JobPump::GetCounts().queued, 1U);
  EXPECT_TRUE(JobPump::RunOneWork());
  EXPECT_EQ(runs, 1);
}

}  // namespace
