// Loops in place of nested continuations, and their detachment to the host's service.
#include "enterprise/common/async/tail_recursion_controller.h"

#include <mutex>
#include <utility>

#include "core/common/unix/thread.h"
#include "enterprise/common/async/silent_work_adaptor.h"
#include "enterprise/common/async/synchronization_fork.h"

namespace Async {

class TailRecursionController::ProcessingDetachment final : public SynchronizationFork {
 public:
  explicit ProcessingDetachment(TailRecursionController& controller) noexcept
      : controller_(controller) {}

  ~ProcessingDetachment() override {
    {
      std::lock_guard lock(controller_.lock_);
      if (controller_.currentFork_ == this) controller_.currentFork_ = nullptr;
    }
    StopMetronome();
  }

 protected:
  // Work that was released and that no loop has taken yet.
  bool ShouldFork() override {
    std::lock_guard lock(controller_.lock_);
    return controller_.free_ > 0;
  }

  std::unique_ptr<Work> TakeWork() override {
    auto loop = [controller = &controller_] { controller->ProcessLoop(); };
    return std::make_unique<SilentWorkAdaptor<decltype(loop), std::shared_ptr<void>>>(
        loop, controller_.KeepAlive());
  }

 private:
  TailRecursionController& controller_;
};

bool TailRecursionController::Enter(bool repeated, ProcessingDetachment* fork) {
  const std::uint64_t self = Common::GetCurrentThreadId();
  std::lock_guard lock(lock_);
  if (free_ > 0) {
    --free_;
    initialRelease_ = false;
    owner_ = self;
    currentFork_ = fork;
    return true;
  }
  if (repeated && owner_ == self) owner_ = 0;
  return false;
}

bool TailRecursionController::Release(ProcessingDetachment*& fork) {
  const std::uint64_t self = Common::GetCurrentThreadId();
  std::lock_guard lock(lock_);
  fork = currentFork_;
  currentFork_ = nullptr;
  if (!std::exchange(initialRelease_, false)) ++free_;
  return owner_ != self;
}

void TailRecursionController::Abandon() {
  const std::uint64_t self = Common::GetCurrentThreadId();
  std::lock_guard lock(lock_);
  if (owner_ == self) owner_ = 0;
}

bool TailRecursionController::Continue() {
  const std::shared_ptr<void> keepAlive = KeepAlive();
  ProcessingDetachment* fork = nullptr;
  if (Release(fork)) {
    ProcessLoop();
    return true;
  }
  // The loop up the stack takes the work once its step returns; should that step keep the
  // thread busy, the tick hands the work to the service meanwhile.
  if (fork != nullptr) fork->StartMetronome();
  return false;
}

void TailRecursionController::ProcessLoop() {
  bool repeated = false;
  std::shared_ptr<void> keepAlive;
  for (;;) {
    // The detachment ends before the keep-alive, which may end this controller.
    ProcessingDetachment detachment(*this);
    if (!Enter(repeated, &detachment)) return;
    repeated = true;
    try {
      if (!keepAlive) keepAlive = KeepAlive();
      ProcessStep();
    } catch (...) {
      // The detachment clears the current fork as the exception unwinds it.
      Abandon();
      throw;
    }
  }
}

}  // namespace Async
