// One lock acquisition from the host's lock manager as an action of the job framework.
#define COMMON_SOURCE_NAME "enterprise/common/vex/command/async_lock"

#include "enterprise/common/vex/command/async_lock.h"

#include <atomic>
#include <utility>

#include "core/common/localized_text.h"
#include "core/common/string_utils.h"
#include "core/common/trace.h"
#include "enterprise/common/async/base_job.h"
#include "enterprise/common/vex/command/command_errors.h"

namespace Vex {
namespace {

constexpr std::int32_t kDroppedAnswerTraceLevel = 1;
constexpr char16_t kDroppedAnswerText[] =
    u"A lock acquisition was answered again; the later answer is dropped.";

// The host co-owns this handler and may keep it past the batch that waits for it. Only the
// first answer reaches the batch: taking it clears the place and the handler, which belong
// to the batch's stack and its job control, so a later answer finds nothing to write into.
class LockAcquisitionHandler final : public Locking::Acquirer {
 public:
  LockAcquisitionHandler(std::shared_ptr<Locking::HeldLock>* place, Async::ActionHandler& handler)
      : place_(place), handler_(&handler) {}

  void OnAcquired(std::shared_ptr<Locking::HeldLock>& lock) override {
    std::shared_ptr<Locking::HeldLock>* place = nullptr;
    Async::ActionHandler* handler = nullptr;
    if (!TakeTargets(place, handler)) return;
    place->swap(lock);
    handler->Completed(Common::Success);
  }

  void OnError(const Common::String& text, const Common::Error& failure) override {
    std::shared_ptr<Locking::HeldLock>* place = nullptr;
    Async::ActionHandler* handler = nullptr;
    if (!TakeTargets(place, handler)) return;
    const char16_t* pattern = Common::GetLocalizedText(Common::MessageKey::VexLockNotAcquired);
    const Common::String message =
        Common::SubstituteArgs(Common::String(pattern ? pattern : u""), {text});
    Common::Error error(kLockNotAcquired, message.c_str(), ERROR_LOCATION_AT("OnError", __LINE__));
    error.AddSubError(failure);
    handler->Completed(error);
  }

 private:
  // True for the first answer only, which gets the targets; a later one is traced.
  bool TakeTargets(std::shared_ptr<Locking::HeldLock>*& place, Async::ActionHandler*& handler) {
    if (answered_.exchange(true, std::memory_order_acq_rel)) {
      Common::TraceText(kDroppedAnswerTraceLevel, 0, 0, kDroppedAnswerText);
      return false;
    }
    place = std::exchange(place_, nullptr);
    handler = std::exchange(handler_, nullptr);
    return true;
  }

  std::atomic<bool> answered_{false};
  std::shared_ptr<Locking::HeldLock>* place_;
  Async::ActionHandler* handler_;
};

class LockAcquisitionJob final : public Async::BaseJob {
 public:
  explicit LockAcquisitionJob(std::shared_ptr<Locking::Acquisition> acquisition)
      : acquisition_(std::move(acquisition)) {}

  void Cancel() override {
    if (acquisition_) acquisition_->Cancel();
  }

 private:
  std::shared_ptr<Locking::Acquisition> acquisition_;
};

}  // namespace

std::shared_ptr<Async::Job> AcquireLock::Perform(Async::ActionHandler& handler) {
  auto acquirer = std::make_shared<LockAcquisitionHandler>(place_, handler);
  return std::make_shared<LockAcquisitionJob>(lock_->Acquire(std::move(acquirer)));
}

}  // namespace Vex
