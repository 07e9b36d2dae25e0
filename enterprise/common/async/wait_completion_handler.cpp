// A handler put in front of another, so that other actions can wait for the run it observes.
#define COMMON_SOURCE_NAME "enterprise/common/async/wait_completion_handler"

#include "enterprise/common/async/wait_completion_handler.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "enterprise/common/async/action_adaptor.h"
#include "enterprise/common/async/disable_cancel.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/gateway.h"
#include "enterprise/common/async/immediate_result_action.h"

namespace Async {

class WaitCompletionHandler::Logic final : public ActionHandler {
 public:
  // Completes a waiter with the observed result once its capture is granted.
  class ResultPropagator;

  Logic() : gateway_(flag_) {}

  void SetPropagateResult(bool propagate) noexcept { propagateResult_.store(propagate); }

  // The observed run's result: stored before the exclusive capture goes, so that every
  // waiter, granted after that, reads it.
  void Completed(const Common::Error& result) override {
    result_ = result;
    flag_.reset();
  }

  std::shared_ptr<Job> Wait(ActionHandler& waiter);

 private:
  // Members end in reverse order: the result, the gateway, then a flag still held.
  std::unique_ptr<Gateway::Flag> flag_;
  Gateway gateway_;
  std::atomic<bool> propagateResult_{false};
  Common::Error result_;
};

class WaitCompletionHandler::Logic::ResultPropagator final : public ActionHandler {
 public:
  ResultPropagator(ActionHandler& waiter, Logic& logic) noexcept : waiter_(waiter), logic_(logic) {}

  // A grant reads the observed result; a cancel passes its own result on.
  void Completed(const Common::Error& result) override {
    waiter_.Completed(IsFailure(result) ? result : Common::Error(logic_.result_));
  }

 private:
  ActionHandler& waiter_;
  // Kept alive by the wait job.
  Logic& logic_;
};

// The keep-alive records are made before the capture starts: a capture that is queued
// must find its holder and propagator alive for as long as its job lives.
std::shared_ptr<Job> WaitCompletionHandler::Logic::Wait(ActionHandler& waiter) {
  using Holder = std::shared_ptr<std::unique_ptr<Gateway::Flag>>;
  const auto holder = std::make_shared<std::unique_ptr<Gateway::Flag>>();
  auto holderRecord = Detail::PrepareLifeCycle<Job>(holder);
  if (!propagateResult_.load()) {
    return Detail::LifeCycleCompletion<Job, Holder>::Bind(std::move(holderRecord),
                                                          gateway_.CaptureShared(*holder, waiter));
  }
  const std::shared_ptr<ActionHandler> propagator =
      std::make_shared<ResultPropagator>(waiter, *this);
  auto propagatorRecord = Detail::PrepareLifeCycle<Job>(propagator);
  std::shared_ptr<Job> capture = Detail::LifeCycleCompletion<Job, Holder>::Bind(
      std::move(holderRecord), gateway_.CaptureShared(*holder, *propagator));
  return Detail::LifeCycleCompletion<Job, std::shared_ptr<ActionHandler>>::Bind(
      std::move(propagatorRecord), std::move(capture));
}

WaitCompletionHandler::WaitCompletionHandler() { Initialize(); }

// Waits that hold the state would otherwise stay pending: nothing else gives the
// exclusive capture back.
WaitCompletionHandler::~WaitCompletionHandler() {
  if (logic_) logic_->Completed(MakeCancelledError(ERROR_LOCATION));
}

void WaitCompletionHandler::Initialize() {
  logic_ = std::make_shared<Logic>();
  logic_->SetPropagateResult(propagateResult_);
  std::lock_guard lock(logicMutex_);
  weakLogic_ = logic_;
}

std::shared_ptr<WaitCompletionHandler::Logic> WaitCompletionHandler::LockLogic() {
  std::lock_guard lock(logicMutex_);
  return weakLogic_.lock();
}

void WaitCompletionHandler::SetPropagateResult(bool propagate) {
  propagateResult_ = propagate;
  if (const std::shared_ptr<Logic> logic = LockLogic()) logic->SetPropagateResult(propagate);
}

std::unique_ptr<Action> WaitCompletionHandler::CreateWaitAction() {
  std::shared_ptr<Logic> logic = LockLogic();
  if (!logic) return ImmediateResultAction::Create(Common::Success);
  auto wait = [logic](ActionHandler& waiter) { return logic->Wait(waiter); };
  return Detail::MakeActionAdaptor(std::move(wait), std::move(logic));
}

std::unique_ptr<Action> WaitCompletionHandler::CreateCompletionWaitAction() {
  return DisableCancel(CreateWaitAction());
}

// Taken out without a lock: Completed comes once. The state is released also when the
// delegate throws, so that the waiters never hang on a failed forwarding.
void WaitCompletionHandler::Completed(const Common::Error& result) {
  const std::shared_ptr<Logic> logic = std::move(logic_);
  try {
    DelegatingActionHandler::Completed(result);
  } catch (...) {
    if (logic) logic->Completed(result);
    throw;
  }
  if (logic) logic->Completed(result);
}

}  // namespace Async
