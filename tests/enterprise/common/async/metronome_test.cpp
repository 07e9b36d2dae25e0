#include "enterprise/common/async/metronome.h"

#include <gtest/gtest.h>

#include <atomic>

#include "enterprise/common/async/service.h"
#include "tests/enterprise/common/async/job_pump_mode.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

namespace JobPump = HostTest::JobPump;

class CountingListener : public Async::MetronomeListener {
 public:
  ~CountingListener() override { Stop(); }
  void Completed(const Common::Error& result) override {
    completions.fetch_add(1);
    MetronomeListener::Completed(result);
  }
  std::atomic<int> ticks{0};
  std::atomic<int> completions{0};

 protected:
  bool OnTick() override {
    ticks.fetch_add(1);
    return false;
  }
};

class MetronomeListenerTest : public AsyncTest::AssertionsFailTest {
 protected:
  void SetUp() override { JobPump::SetMetronomePeriod(0); }
  static Async::Metronome& TheMetronome() {
    return *Async::GetService()->GetMetronomeSource()->GetMetronome(60);
  }
  AsyncTest::ScopedJobPumpMode mode_{JobPump::Mode::kManual, 0};
};

TEST_F(MetronomeListenerTest, StopRightAfterStartCancelsTheWaitWithoutTick) {
  CountingListener listener;
  ASSERT_TRUE(listener.Start(TheMetronome()));
  listener.Stop();
  EXPECT_EQ(listener.completions.load(), 1) << "Stop returned before the completion";
  EXPECT_EQ(listener.ticks.load(), 0);
  EXPECT_EQ(JobPump::GetMetronomeWaiterCount(), 0U);
}

TEST_F(MetronomeListenerTest, TickCallsOnTickOnceAndALaterStopReturnsAtOnce) {
  CountingListener listener;
  ASSERT_TRUE(listener.Start(TheMetronome()));
  JobPump::TickNow();
  JobPump::TickNow();
  EXPECT_EQ(listener.ticks.load(), 1);
  listener.Stop();
  EXPECT_EQ(listener.completions.load(), 1);
}

TEST_F(MetronomeListenerTest, StopOfAListenerNeverStartedReturnsAtOnce) {
  CountingListener listener;
  listener.Stop();
  EXPECT_EQ(listener.completions.load(), 0);
}

TEST_F(MetronomeListenerTest, SecondStartIsRefused) {
  CountingListener listener;
  ASSERT_TRUE(listener.Start(TheMetronome()));
  listener.Stop();
  EXPECT_FALSE(listener.Start(TheMetronome()));
  EXPECT_EQ(TakeAssertions(),
            std::vector<std::string>{Common::Testing::AssertionText(
                "!\"Metronome logic broken.\"", "enterprise/common/async/metronome", 91)});
}

// The tick from the metronome's own thread races with Stop; Stop returns only after the
// completion, whichever wins.
TEST_F(MetronomeListenerTest, StopRacingATickOfTheMetronomeThread) {
  JobPump::SetMetronomePeriod(1);
  for (int run = 0; run < 200; ++run) {
    CountingListener listener;
    ASSERT_TRUE(listener.Start(TheMetronome()));
    listener.Stop();
    ASSERT_EQ(listener.completions.load(), 1);
    ASSERT_LE(listener.ticks.load(), 1);
  }
}

}  // namespace
