/*
 * An observing handler passes a completion on to its delegate and then releases the actions that
 * wait for it. Both the delegate and the waiters write to one log, so a single comparison checks
 * order and results. Waits and the observer share a state that lives only while somebody holds it,
 * which decides what a late wait is told. Cancellation, destruction of the observer and a throwing
 * delegate are the other ways in which a wait may end or must not hang.
 */
#include "enterprise/common/async/wait_completion_handler.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "enterprise/common/async/error.h"
#include "enterprise/common/async/job_control.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

using AsyncTest::RecordingHandler;
using Strings = std::vector<std::string>;

constexpr std::uint32_t kFailure = 0x1230060;

Common::Error Failure() { return Common::Error(kFailure, ERROR_LOCATION); }

// Waits run under job controls, as every action does; each logs its answer by name: the
// name alone for success, with the code otherwise.
class WaitCompletionHandlerTest : public AsyncTest::AssertionsFailTest {
 protected:
  struct Waiter {
    std::string name;
    std::unique_ptr<Async::Action> action;
    Async::JobControl control;
    RecordingHandler handler;
  };

  WaitCompletionHandlerTest() {
    // Logs no code, since the tests compare only when the delegate was reached.
    delegate_.onCompleted = [this](const Common::Error&) { log_.push_back("delegate"); };
    observer_.SetHandler(&delegate_);
  }

  Waiter& Perform(const std::string& name, std::unique_ptr<Async::Action> action) {
    // A deque does not move its elements when it grows at the end, so w stays valid for the lambda
    // below and for the running job.
    Waiter& w = waiters_.emplace_back();
    w.name = name;
    w.action = std::move(action);
    // Has to be set before the control performs the action, because a wait may complete inside
    // that very call.
    w.handler.onCompleted = [this, &w](const Common::Error& result) {
      log_.push_back(result.IsSuccess() ? w.name : w.name + ":" + std::to_string(result.GetCode()));
    };
    w.control.Perform(*w.action, w.handler, nullptr);
    return w;
  }
  Waiter& Wait(const std::string& name) { return Perform(name, observer_.CreateWaitAction()); }
  // Leaves the log empty, so each check sees only what happened since the last one.
  std::vector<std::string> TakeLog() { return std::exchange(log_, {}); }

  std::vector<std::string> log_;
  RecordingHandler delegate_;
  std::deque<Waiter> waiters_;
  // Declared last and so destroyed first: waits still open are answered at that moment, and their
  // handlers still need waiters_ and log_.
  Async::WaitCompletionHandler observer_;
};

// Builds the text a failed waiter logs: Coded("W1", kFailure) is "W1:19071072", the code in
// decimal.
std::string Coded(const char* name, std::uint32_t code) {
  return std::string(name) + ":" + std::to_string(code);
}

TEST_F(WaitCompletionHandlerTest, CompletionReachesTheDelegateFirstThenTheWaitersInOrder) {
  struct Case {
    bool propagate;
    bool fails;
    Strings expected;
  };
  // Only a failure with propagation on puts a code in the log; with propagation off the waiters
  // learn that it is over, not how it ended.
  const Case cases[] = {
      {false, true, {"delegate", "W1", "W2"}},
      {true, true, {"delegate", Coded("W1", kFailure), Coded("W2", kFailure)}},
      {false, false, {"delegate", "W1", "W2"}},
      {true, false, {"delegate", "W1", "W2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.propagate << c.fails);
    waiters_.clear();
    auto observer = std::make_unique<Async::WaitCompletionHandler>();
    observer->SetHandler(&delegate_);
    observer->SetPropagateResult(c.propagate);
    Perform("W1", observer->CreateWaitAction());
    Perform("W2", observer->CreateWaitAction());
    // Performing the waits must answer none of them before the observer completes.
    EXPECT_EQ(TakeLog(), Strings{});
    observer->Completed(c.fails ? Failure() : Common::Success);
    EXPECT_EQ(TakeLog(), c.expected);
  }
}

TEST_F(WaitCompletionHandlerTest, WaitAfterCompletionCompletesInsideItsPerform) {
  for (const bool propagate : {false, true}) {
    SCOPED_TRACE(propagate);
    waiters_.clear();
    auto observer = std::make_unique<Async::WaitCompletionHandler>();
    observer->SetHandler(&delegate_);
    observer->SetPropagateResult(propagate);
    // Performed before the completion on purpose: its job keeps the shared state alive, so the
    // wait made later can still find the result.
    Waiter& early = Perform("W1", observer->CreateWaitAction());
    observer->Completed(Failure());
    TakeLog();

    // The early wait's job still holds the state.
    Waiter& late = Perform("W2", observer->CreateWaitAction());
    EXPECT_EQ(TakeLog(), Strings{propagate ? Coded("W2", kFailure) : "W2"});
    EXPECT_EQ(late.handler.Calls(), 1);
    // The late wait must not answer the early one a second time.
    EXPECT_EQ(early.handler.Calls(), 1);
  }
}

TEST_F(WaitCompletionHandlerTest, WaitActionMadeOnceNobodyHoldsTheStateSucceedsAtOnce) {
  observer_.SetPropagateResult(true);
  observer_.Completed(Failure());
  // No wait existed when the observer completed, so the failure is gone, and the new action
  // succeeds even with propagation on. Compare the test above, where an earlier wait kept the
  // result.
  const std::unique_ptr<Async::Action> action = observer_.CreateWaitAction();
  RecordingHandler handler;
  EXPECT_EQ(action->Perform(handler), nullptr);
  ASSERT_EQ(handler.Calls(), 1);
  EXPECT_TRUE(handler.Last().IsSuccess());
}

TEST_F(WaitCompletionHandlerTest, CancelledWaitIsAnsweredCancelledButACompletionWaitIgnoresIt) {
  observer_.SetPropagateResult(true);
  Waiter& result = Wait("result");
  Waiter& completion = Perform("completion", observer_.CreateCompletionWaitAction());
  // Both waits are cancelled before the completion, but only the plain one answers; the other
  // stays open until the observer completes.
  result.control.Cancel();
  completion.control.Cancel();
  EXPECT_EQ(TakeLog(), Strings{Coded("result", Async::kCancelled)});

  observer_.Completed(Failure());
  // The cancel-disabling job's control puts its context on the failure.
  EXPECT_EQ(TakeLog(), (Strings{"delegate", Coded("completion", Async::kContextError)}));
  // The failure now lies below the context error, so the whole chain is searched and not just the
  // head code.
  EXPECT_TRUE(Async::HasErrorCode(completion.handler.Last(), kFailure));
}

TEST_F(WaitCompletionHandlerTest, HandlerDestroyedUncompletedEndsItsWaitsCancelled) {
  for (const bool propagate : {false, true}) {
    SCOPED_TRACE(propagate);
    waiters_.clear();
    auto observer = std::make_unique<Async::WaitCompletionHandler>();
    observer->SetPropagateResult(propagate);
    Perform("W", observer->CreateWaitAction());
    // No delegate was set, and none is needed to end the waits. Without propagation even an
    // abandoned wait reports success, hence the plain "W".
    observer.reset();
    EXPECT_EQ(TakeLog(), Strings{propagate ? Coded("W", Async::kCancelled) : "W"});
  }
}

// Job control catches what the delegate throws; the waiters must not hang on it.
TEST_F(WaitCompletionHandlerTest, DelegateThatThrowsStillReleasesTheWaiters) {
  class ThrowingHandler : public Async::ActionHandler {
   public:
    void Completed(const Common::Error&) override { throw Failure(); }
  } throwing;
  // Replaces the delegate from the fixture, so "delegate" does not appear in the log.
  observer_.SetHandler(&throwing);
  Wait("W");
  Async::JobControl control;
  // Completes the observer inside Perform, so the exception travels through the observer into the
  // job control, which stops it there.
  AsyncTest::ScriptedAction run([](Async::ActionHandler& h) {
    h.Completed(Common::Success);
    return std::shared_ptr<Async::Job>();
  });
  control.Perform(run, observer_, nullptr);
  EXPECT_EQ(TakeLog(), Strings{"W"});
}

}  // namespace
