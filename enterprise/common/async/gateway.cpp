// An asynchronous lock with exclusive and shared captures, granted in arrival order.
#define COMMON_SOURCE_NAME "enterprise/common/async/gateway"
#define COMMON_SOURCE_TAG_BASE 0x38af9bcf89587029ULL

#include "enterprise/common/async/gateway.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "core/common/assert.h"
#include "core/common/localized_text.h"
#include "core/common/unix/mutex.h"
#include "enterprise/common/async/base_job.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/immediate_result_action.h"
#include "enterprise/common/async/silent_work_adaptor.h"
#include "enterprise/common/async/synchronization_fork.h"
#include "enterprise/common/async/tail_recursion_controller.h"
#include "enterprise/common/async/thread_environment.h"

namespace Async::Detail {

// The shared state of a gateway. Granting one request from the queue is one step of the
// tail recursion controller, so a long run of grants is a loop, not a recursion.
class GatewayLogic final : public TailRecursionController,
                           public std::enable_shared_from_this<GatewayLogic> {
 public:
  enum : std::uint32_t { STATE_OPEN = 0, STATE_EXCLUSIVE = 1, STATE_SHARED = 2 };
  enum Kind : std::uint32_t { kExclusive = 1, kShared = 2 };
  // Set while a granting step completes the handler of the flag it made.
  using Satisfying = std::shared_ptr<std::atomic<bool>>;

  class CaptureRequest;
  class FlagLogic;
  class DetachSatisfyProcess;

  explicit GatewayLogic(std::uint32_t state) noexcept : state_(state) {}

  std::shared_ptr<Job> Capture(Kind kind, std::unique_ptr<Gateway::Flag>& flag,
                               ActionHandler& handler);
  std::unique_ptr<Gateway::Flag> MakeFlag(Satisfying satisfying);
  // One granting step: grants the front request when it fits, then goes on granting.
  void SatisfyProcess();

 protected:
  std::shared_ptr<void> KeepAlive() override { return shared_from_this(); }
  void ProcessStep() override { SatisfyProcess(); }

 private:
  bool FitsLocked(Kind kind) const noexcept {
    return kind == kExclusive ? state_ == STATE_OPEN : state_ != STATE_EXCLUSIVE;
  }
  bool FrontFitsLocked() const noexcept;
  void GrantLocked(Kind kind) noexcept;
  // Gives one capture back. `satisfying` is read after the state changed: set, the step
  // that made the flag grants the next requests once its handler returns.
  void GiveBack(const std::atomic<bool>* satisfying);
  // Runs granting turns while the front request fits.
  void ContinueGranting();

  std::deque<std::shared_ptr<CaptureRequest>> queue_;
  // The exclusive requests in the queue, so that a shared request need not scan it.
  std::size_t waitingExclusive_ = 0;
  // Guards the queue, the state and the counts; never held while a handler is completed,
  // a flag is destroyed or Continue runs.
  Common::Mutex mutex_;
  std::uint32_t state_;
  std::int64_t sharedCount_ = 0;
};

namespace {

constexpr std::uint32_t kDescribeLine = 188;
constexpr std::uint32_t kCancelLine = 160;

void Report(const char* expression, int line) {
  Common::AssertFailed(expression, COMMON_SOURCE_NAME, line);
}

}  // namespace

class GatewayLogic::CaptureRequest final : public BaseJob {
 public:
  CaptureRequest(Kind kind, std::unique_ptr<Gateway::Flag>& lock, ActionHandler& handler,
                 std::shared_ptr<GatewayLogic> logic)
      : kind_(kind),
        lock_(lock),
        wrapper_(handler),
        handler_(&wrapper_),
        logic_(std::move(logic)) {}

  ~CaptureRequest() override {
    if (!acquired_.load() && !cancelled_.load()) {
      Report("(Acquired || Cancelled) && \"Premature async gateway job destruction.\"", 154);
    }
  }

  Description Describe() override {
    const char16_t* text = Common::GetLocalizedText(
        kind_ == kExclusive ? Common::MessageKey::AsyncGatewayExclusiveCapture
                            : Common::MessageKey::AsyncGatewaySharedCapture);
    return Description(text ? Common::String(text) : Common::String(),
                       ERROR_LOCATION_AT("Describe", kDescribeLine));
  }

  // A granted request stays granted: its capture lives on in its flag.
  void Cancel() override {
    cancelled_.store(true);
    const Common::Error cancelled = MakeCancelledError(ERROR_LOCATION_AT("Cancel", kCancelLine));
    if (ActionHandler* handler = handler_.exchange(nullptr)) handler->Completed(cancelled);
  }

  Kind GetKind() const noexcept { return kind_; }

  // Answers a request whose grant the state already holds: the holder receives the flag
  // and the handler success, unless a cancel answered first, in which case the capture is
  // given back at once.
  static void Satisfy(const std::shared_ptr<CaptureRequest>& me, Satisfying satisfying) {
    CaptureRequest& request = *me;
    if (me.use_count() < 1 && !request.cancelled_.load()) {
      Report("(me.use_count() >= 1 || Cancelled) && \"Premature async gateway job destruction.\"",
             165);
    }
    if (request.acquired_.exchange(true)) Report("!Acquired && \"Gateway logic broken.\"", 167);
    GatewayLogic& logic = *request.logic_;
    if (ActionHandler* handler = request.handler_.exchange(nullptr)) {
      request.lock_ = logic.MakeFlag(std::move(satisfying));
      handler->Completed(Common::Success);
      return;
    }
    logic.GiveBack(nullptr);
  }

 private:
  const Kind kind_;
  std::unique_ptr<Gateway::Flag>& lock_;
  EnvironmentPreservingHandler wrapper_;
  // The wrapper until a grant or a cancel takes it: whichever exchanges first answers.
  std::atomic<ActionHandler*> handler_;
  const std::shared_ptr<GatewayLogic> logic_;
  std::atomic<bool> acquired_{false};
  std::atomic<bool> cancelled_{false};
};

class GatewayLogic::FlagLogic final : public Gateway::Flag {
 public:
  FlagLogic(std::shared_ptr<GatewayLogic> logic, Satisfying satisfying) noexcept
      : logic_(std::move(logic)), satisfying_(std::move(satisfying)) {}
  ~FlagLogic() override { FlagLogic::Release(); }

  // The mark is cleared first: a grant made while the capture is given back may destroy
  // this very flag (a later request into the same holder), and its destructor then finds
  // nothing left to give back. Nothing of the flag is used once the state has changed
  // but the local share of the logic and the mark, which outlive the granting.
  void Release() override {
    if (!std::exchange(acquired_, false)) return;
    const std::shared_ptr<GatewayLogic> logic = logic_;
    const Satisfying satisfying = satisfying_;
    logic->GiveBack(satisfying.get());
  }

 private:
  const std::shared_ptr<GatewayLogic> logic_;
  bool acquired_ = true;
  const Satisfying satisfying_;
};

// On the thread's chain while a granting step completes a handler: should the handler
// block its thread, the granting of the requests behind it leaves for the host's service.
class GatewayLogic::DetachSatisfyProcess final : public SynchronizationFork {
 public:
  explicit DetachSatisfyProcess(GatewayLogic& logic) noexcept : logic_(logic) {}
  ~DetachSatisfyProcess() override { StopMetronome(); }

 protected:
  bool ShouldFork() override {
    std::lock_guard lock(logic_.mutex_);
    return logic_.FrontFitsLocked();
  }

  std::unique_ptr<Work> TakeWork() override {
    auto step = [logic = &logic_] { logic->SatisfyProcess(); };
    return std::make_unique<SilentWorkAdaptor<decltype(step), std::shared_ptr<GatewayLogic>>>(
        step, logic_.shared_from_this());
  }

 private:
  GatewayLogic& logic_;
};

std::shared_ptr<Job> GatewayLogic::Capture(Kind kind, std::unique_ptr<Gateway::Flag>& flag,
                                           ActionHandler& handler) {
  std::shared_ptr<GatewayLogic> self = shared_from_this();
  if (flag) {
    Report("!Lock.get() && \"Gateway flag is already acquired.\"", 149);
    return CompleteImmediately(handler, MakeInvalidUseError(ERROR_LOCATION));
  }
  auto request = std::make_shared<CaptureRequest>(kind, flag, handler, std::move(self));
  bool granted;
  {
    std::lock_guard lock(mutex_);
    // Waiting shared requests do not hold a shared one back; a waiting exclusive does.
    granted = kind == kExclusive ? state_ == STATE_OPEN && queue_.empty()
                                 : state_ != STATE_EXCLUSIVE && waitingExclusive_ == 0;
    if (granted) {
      GrantLocked(kind);
    } else {
      queue_.push_back(request);
      if (kind == kExclusive) ++waitingExclusive_;
    }
  }
  if (granted) CaptureRequest::Satisfy(request, nullptr);
  return request;
}

std::unique_ptr<Gateway::Flag> GatewayLogic::MakeFlag(Satisfying satisfying) {
  return std::make_unique<FlagLogic>(shared_from_this(), std::move(satisfying));
}

bool GatewayLogic::FrontFitsLocked() const noexcept {
  return !queue_.empty() && FitsLocked(queue_.front()->GetKind());
}

void GatewayLogic::GrantLocked(Kind kind) noexcept {
  if (kind == kExclusive) {
    state_ = STATE_EXCLUSIVE;
  } else {
    ++sharedCount_;
    state_ = STATE_SHARED;
  }
}

void GatewayLogic::SatisfyProcess() {
  std::shared_ptr<CaptureRequest> request;
  {
    std::lock_guard lock(mutex_);
    if (FrontFitsLocked()) {
      request = std::move(queue_.front());
      queue_.pop_front();
      if (request->GetKind() == kExclusive) --waitingExclusive_;
      GrantLocked(request->GetKind());
    }
  }
  if (request) {
    DetachSatisfyProcess detach(*this);
    auto satisfying = std::make_shared<std::atomic<bool>>(true);
    CaptureRequest::Satisfy(request, satisfying);
    // A capture given back on another thread either saw true, and this step finds the
    // changed state below, or saw false and goes on granting itself.
    satisfying->store(false, std::memory_order_seq_cst);
  }
  request.reset();
  ContinueGranting();
}

void GatewayLogic::GiveBack(const std::atomic<bool>* satisfying) {
  {
    std::lock_guard lock(mutex_);
    if (state_ == STATE_OPEN) {
      Report("State != STATE_OPEN", 341);
      return;
    }
    if (state_ == STATE_EXCLUSIVE) {
      state_ = STATE_OPEN;
    } else if (sharedCount_ < 1) {
      Report("State == STATE_EXCLUSIVE || SharedCount > 0", 342);
    } else if (--sharedCount_ == 0) {
      state_ = STATE_OPEN;
    }
  }
  if (satisfying == nullptr || !satisfying->load(std::memory_order_seq_cst)) ContinueGranting();
}

// Every caller keeps the logic alive: a flag's share, the request's, the loop's or the
// detached work's.
void GatewayLogic::ContinueGranting() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (!FrontFitsLocked()) return;
    }
    if (!Continue()) return;
  }
}

}  // namespace Async::Detail

namespace Async {

Gateway::Gateway()
    : logic_(std::make_shared<Detail::GatewayLogic>(Detail::GatewayLogic::STATE_OPEN)) {}

Gateway::Gateway(std::unique_ptr<Flag>& flag)
    : logic_(std::make_shared<Detail::GatewayLogic>(Detail::GatewayLogic::STATE_EXCLUSIVE)) {
  flag = logic_->MakeFlag(nullptr);
}

Gateway::~Gateway() = default;

std::shared_ptr<Job> Gateway::CaptureExclusive(std::unique_ptr<Flag>& flag,
                                               ActionHandler& handler) {
  return logic_->Capture(Detail::GatewayLogic::kExclusive, flag, handler);
}

std::shared_ptr<Job> Gateway::CaptureShared(std::unique_ptr<Flag>& flag, ActionHandler& handler) {
  return logic_->Capture(Detail::GatewayLogic::kShared, flag, handler);
}

}  // namespace Async
