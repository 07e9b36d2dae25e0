/*
 * Queues two shared requests behind a held exclusive capture, then releases it and lets the first
 * handler block on an action that only the second handler completes. The error code given by the
 * second handler must come out of the first one's wait, which proves that the two overlapped. Both
 * requests have to be queued before the release, so that one release grants them together.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "enterprise/common/async/gateway.h"
#include "enterprise/common/async/job_control.h"
#include "enterprise/common/async/waiting_handler.h"
#include "tests/enterprise/common/async/job_pump_mode.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

namespace JobPump = HostTest::JobPump;
using Flag = Async::Gateway::Flag;

class GatewayConcurrentTest : public AsyncTest::AssertionsFailTest {};

// S1's handler blocks until S2's handler has run: S2 must be granted while S1 blocks.
TEST_F(GatewayConcurrentTest, BlockingHandlerHandsTheRequestsBehindItOverBeforeItBlocks) {
  struct Case {
    JobPump::Mode mode;
    bool secondOnTheSameThread;
  };
  // With kNone the second handler is expected on the first one's thread, so it must run nested in
  // that handler's Perform or Wait. With kPool and 2 workers it must run on another thread.
  for (const Case c : {Case{JobPump::Mode::kNone, true}, Case{JobPump::Mode::kPool, false}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    AsyncTest::ScopedJobPumpMode mode(c.mode, 2);
    Async::Gateway gateway;
    std::unique_ptr<Flag> held, flag1, flag2;
    AsyncTest::RecordingHandler heldHandler, handler1, handler2;
    AsyncTest::ScriptedAction blocked(
        [](Async::ActionHandler&) { return std::make_shared<AsyncTest::ScriptedJob>(); });
    Async::JobControl control;
    Async::WaitingHandler waiting(1);
    Common::Error waited;
    std::thread::id first, second;
    handler1.onCompleted = [&](const Common::Error&) {
      first = std::this_thread::get_id();
      control.Perform(blocked, waiting, nullptr);
      waited = waiting.Wait(nullptr);
    };
    handler2.onCompleted = [&](const Common::Error&) {
      second = std::this_thread::get_id();
      blocked.Handler()->Completed(Common::Error(0x1230051, ERROR_LOCATION));
    };
    const auto heldJob = gateway.CaptureExclusive(held, heldHandler);
    const auto job1 = gateway.CaptureShared(flag1, handler1);
    const auto job2 = gateway.CaptureShared(flag2, handler2);
    held.reset();
    ASSERT_TRUE(handler2.WaitDone());
    ASSERT_TRUE(handler1.WaitDone());
    // The handlers write first, second and waited without a lock, so these are read after both
    // handlers are done.
    JobPump::WaitIdle();

    EXPECT_EQ(waited.GetCode(), 0x1230051U);
    EXPECT_EQ(second == first, c.secondOnTheSameThread);
    flag1.reset();
    flag2.reset();
  }
}

}  // namespace
