// The job service stand-in: modes, unrun cancelled works, environments and the metronome.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ext/include/jobpump/async_service.h"
#include "host/jobpump/test_control.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

namespace JobPump = HostTest::JobPump;
using AsyncTest::Latch;
using AsyncTest::RecordingHandler;

constexpr std::uint32_t kCancelled = 0xF90002;

class CountingWork : public Async::Work {
 public:
  Common::Error Run() override {
    runs.fetch_add(1);
    if (gate) {
      EXPECT_TRUE(gate->Wait());
    }
    return Common::Error(0x1230020, ERROR_LOCATION);
  }
  void Discard() override {}
  std::atomic<int> runs{0};
  Latch* gate = nullptr;
};

class JobPumpTest : public ::testing::Test {
 protected:
  void TearDown() override { JobPump::SetMode(JobPump::Mode::kNone, 0); }
  static Async::Service* Service() {
    Async::Service* service = nullptr;
    GetAsyncService(&service);
    return service;
  }
};

TEST_F(JobPumpTest, WithoutServiceNothingIsHandedOut) {
  JobPump::SetMode(JobPump::Mode::kNone, 0);
  Async::Service* service = nullptr;
  EXPECT_FALSE(GetAsyncService(&service));
  EXPECT_EQ(service, nullptr);
}

TEST_F(JobPumpTest, PoolOfOneRunsEachWorkOnceAndCancelledWaitingWorksUnrun) {
  JobPump::SetMode(JobPump::Mode::kPool, 1);
  Latch gate;
  CountingWork blocking;
  blocking.gate = &gate;
  CountingWork waiting;
  RecordingHandler first;
  RecordingHandler second;
  Service()->Perform(blocking, first);
  const std::shared_ptr<Async::Job> queued = Service()->Perform(waiting, second);
  queued->Cancel();
  gate.Open();
  JobPump::WaitIdle();

  EXPECT_EQ(blocking.runs.load(), 1);
  EXPECT_EQ(first.Calls(), 1);
  EXPECT_EQ(first.Last().GetCode(), 0x1230020U);
  EXPECT_EQ(waiting.runs.load(), 0);
  EXPECT_EQ(second.Calls(), 1);
  EXPECT_EQ(second.Last().GetCode(), kCancelled);
  const JobPump::Counts counts = JobPump::GetCounts();
  EXPECT_EQ(counts.queued, 0U);
  EXPECT_EQ(counts.running, 0U);
}

TEST_F(JobPumpTest, ManualWorksWaitForRunOneWork) {
  JobPump::SetMode(JobPump::Mode::kManual, 0);
  CountingWork work;
  RecordingHandler handler;
  Service()->Perform(work, handler);
  EXPECT_EQ(JobPump::GetCounts().queued, 1U);
  EXPECT_EQ(handler.Calls(), 0);
  EXPECT_TRUE(JobPump::RunOneWork());
  EXPECT_EQ(handler.Calls(), 1);
  EXPECT_EQ(handler.Thread(), std::this_thread::get_id());
  EXPECT_FALSE(JobPump::RunOneWork());
}

TEST_F(JobPumpTest, EnvironmentIdsArePerThreadAndApplied) {
  JobPump::SetMode(JobPump::Mode::kManual, 0);
  Async::ThreadEnvironmentProvider* provider = Service()->GetThreadEnvironment();
  JobPump::SetThreadEnvironmentId(7);
  const std::shared_ptr<Async::ThreadEnvironment> seven = provider->Capture();
  std::thread([&] {
    EXPECT_EQ(JobPump::GetThreadEnvironmentId(), 0);
    seven->Apply();
    EXPECT_EQ(JobPump::GetThreadEnvironmentId(), 7);
  }).join();
  JobPump::SetThreadEnvironmentId(0);
}

TEST_F(JobPumpTest, MetronomeWaitEndsByTickOrAtOnceByCancel) {
  JobPump::SetMode(JobPump::Mode::kManual, 0);
  JobPump::SetMetronomePeriod(0);
  Async::Metronome* metronome = Service()->GetMetronomeSource()->GetMetronome(60);
  RecordingHandler ticked;
  RecordingHandler cancelled;
  metronome->Wait(ticked);
  const std::shared_ptr<Async::Job> wait = metronome->Wait(cancelled);
  wait->Cancel();
  EXPECT_EQ(cancelled.Calls(), 1) << "completed on the cancelling thread";
  EXPECT_EQ(cancelled.Last().GetCode(), kCancelled);
  EXPECT_EQ(JobPump::GetMetronomeWaiterCount(), 1U);
  JobPump::TickNow();
  wait->Cancel();
  EXPECT_EQ(ticked.Calls(), 1);
  EXPECT_EQ(ticked.Last().GetCode(), 0U);
  EXPECT_EQ(cancelled.Calls(), 1);
  JobPump::SetMetronomePeriod(60);
}

}  // namespace
