// One lock acquisition from the host's lock manager as an action of the job framework.
#define COMMON_SOURCE_NAME "enterprise/common/vex/command/async_lock"

#include "enterprise/common/vex/command/async_lock.h"

#include "core/common/localized_text.h"
#include "core/common/string_utils.h"
#include "enterprise/common/async/base_job.h"
#include "enterprise/common/vex/command/command_errors.h"

namespace Vex {
namespace {

class LockAcquisitionHandler final : public Locking::Acquirer {
 public:
  LockAcquisitionHandler(std::shared_ptr<Locking::HeldLock>* place, Async::ActionHandler& handler)
      : place_(place), handler_(handler) {}

  void OnAcquired(std::shared_ptr<Locking::HeldLock>& lock) override {
    place_->swap(lock);
    handler_.Completed(Common::Success);
  }

  void OnError(const Common::String& text, const Common::Error& failure) override {
    const char16_t* pattern = Common::GetLocalizedText(Common::MessageKey::VexLockNotAcquired);
    const Common::String message =
        Common::SubstituteArgs(Common::String(pattern ? pattern : u""), {text});
    Common::Error error(kLockNotAcquired, message.c_str(), ERROR_LOCATION_AT("OnError", __LINE__));
    error.AddSubError(failure);
    handler_.Completed(error);
  }

 private:
  std::shared_ptr<Locking::HeldLock>* place_;
  Async::ActionHandler& handler_;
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
