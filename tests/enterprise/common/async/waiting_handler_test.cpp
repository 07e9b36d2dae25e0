#include "enterprise/common/async/waiting_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "enterprise/common/async/action_adaptor.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/immediate_result_action.h"
#include "enterprise/common/async/job_control.h"
#include "enterprise/common/async/service.h"
#include "enterprise/common/async/synchronization_callback.h"
#include "tests/enterprise/common/async/job_pump_mode.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

namespace JobPump = HostTest::JobPump;
using AsyncTest::Latch;

class ThreadRecordingWork : public Async::Work {
 public:
  Common::Error Run() override {
    thread = std::this_thread::get_id();
    return Common::Error(0x1230030, ERROR_LOCATION);
  }
  void Discard() override {}
  std::thread::id thread;
};

class WaitingHandlerTest : public AsyncTest::AssertionsFailTest {};

TEST_F(WaitingHandlerTest, WaitReturnsTheResultOfAPoolThread) {
  AsyncTest::ScopedJobPumpMode pool(JobPump::Mode::kPool, 2);
  ThreadRecordingWork work;
  auto perform = [&](Async::ActionHandler& handler) {
    return Async::GetService()->Perform(work, handler);
  };
  Async::ActionRefAdaptor<decltype(perform)> action(perform);
  Async::JobControl control;
  Async::WaitingHandler waiting(1);
  control.Perform(action, waiting, nullptr);
  EXPECT_EQ(waiting.Wait(nullptr).GetCode(), 0x1230030U);
  EXPECT_NE(work.thread, std::this_thread::get_id());
  EXPECT_EQ(control.GetStateForTesting(), Async::JobControl::STATE_BEGIN);
}

TEST_F(WaitingHandlerTest, WaitReturnsAtOnceWhenCompletedBefore) {
  const std::unique_ptr<Async::Action> action =
      Async::ImmediateResultAction::Create(Common::Error(0x1230031, ERROR_LOCATION));
  Async::JobControl control;
  Async::WaitingHandler waiting(1);
  for (int run = 0; run < 2; ++run) {
    control.Perform(*action, waiting, nullptr);
    EXPECT_EQ(waiting.Wait(nullptr).GetCode(), 0x1230031U);
  }
}

// Opens a latch when the thread is about to block.
class AboutToBlock : public Async::ScopedSynchronizationCallback {
 public:
  bool Synchronize(void*) override {
    latch.Open();
    return false;
  }
  Latch latch;
};

TEST_F(WaitingHandlerTest, CancelFromAThirdThreadEndsTheWaitCancelled) {
  Async::JobControl control;
  auto job = std::make_shared<AsyncTest::ScriptedJob>();
  AsyncTest::ScriptedAction action([&](Async::ActionHandler& handler) {
    job->onCancel = [&handler] { handler.Completed(Async::MakeCancelledError(ERROR_LOCATION)); };
    return job;
  });
  Async::WaitingHandler waiting(1);
  control.Perform(action, waiting, nullptr);
  AboutToBlock aboutToBlock;
  std::thread canceller([&] {
    EXPECT_TRUE(aboutToBlock.latch.Wait());
    control.Cancel();
  });
  EXPECT_EQ(waiting.Wait(nullptr).GetCode(), Async::kCancelled);
  canceller.join();
  EXPECT_EQ(job->Cancels(), 1);
}

// The waiter destroys the handler as soon as it wakes; ASan reports a Completed that
// touches the handler after signalling.
TEST_F(WaitingHandlerTest, WokenWaiterMayDestroyTheHandlerAtOnce) {
  for (int run = 0; run < 200; ++run) {
    auto waiting = std::make_unique<Async::WaitingHandler>(1);
    std::thread completer([handler = waiting.get()] { handler->Completed(Common::Success); });
    EXPECT_EQ(waiting->Wait(nullptr).GetCode(), 0U);
    waiting.reset();
    completer.join();
  }
}

}  // namespace
