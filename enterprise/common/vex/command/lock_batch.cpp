// The locks of one command run.
#define COMMON_SOURCE_NAME "enterprise/common/vex/command/command"
// The batch shares its source name with the command's execution; a base of its own keeps
// its line tags apart from those of the execution's errors.
#define COMMON_SOURCE_TAG_BASE (::Common::Detail::FileLineTagBase(COMMON_SOURCE_NAME) + 0x40000ULL)

#include "enterprise/common/vex/command/lock_batch.h"

#include <atomic>
#include <mutex>

#include "core/common/localized_text.h"
#include "core/common/string_utils.h"
#include "core/common/trace.h"
#include "core/common/trace_level_error.h"
#include "enterprise/common/async/waiting_handler.h"
#include "enterprise/common/runtime/service_holder.h"
#include "enterprise/common/vex/command/async_lock.h"
#include "enterprise/common/vex/command/command_errors.h"
#include "enterprise/common/vex/command/foreign_exception.h"

namespace Vex {
namespace {

constexpr std::int32_t kReleaseTraceLevel = 1;

constinit std::atomic<Detail::BatchCancelHook> g_batchCancelHook{nullptr};

void TraceReleaseFailure(const Common::String& name, const Common::Error& failure) {
  const char16_t* pattern = Common::GetLocalizedText(Common::MessageKey::VexLockNotReleased);
  const Common::String message =
      Common::SubstituteArgs(Common::String(pattern ? pattern : u""), {name});
  Common::Error error = Common::MakeTraceLevelError(kLockNotReleased, message.c_str(),
                                                    ERROR_LOCATION_AT("Release", __LINE__));
  error.AddSubError(failure);
  Common::TraceError(kReleaseTraceLevel, error);
}

// A lock manager that makes no lock for a name fails the run before anything is acquired.
[[noreturn]] void ThrowNoLock(const Common::String& name) {
  const char16_t* pattern = Common::GetLocalizedText(Common::MessageKey::VexLockNotAcquired);
  const Common::String message =
      Common::SubstituteArgs(Common::String(pattern ? pattern : u""), {name});
  throw Common::Error(kCommandFailed, message.c_str(), ERROR_LOCATION_AT("Add", __LINE__));
}

}  // namespace

namespace Detail {

BatchCancelHook SetBatchCancelHookForTesting(BatchCancelHook hook) noexcept {
  return g_batchCancelHook.exchange(hook);
}

}  // namespace Detail

std::unique_ptr<CommandBase::LockBatch> CommandBase::LockBatch::Create(CommandBase& command) {
  const Runtime::ServiceHolder services(command.GetActivityContext().GetHostServices());
  auto* manager = services.GetService<Locking::LockManager>(
      Runtime::kLockManagerId, Runtime::kLockManagerKey, Runtime::kLockManagerType);
  auto batch = std::make_unique<LockBatch>(*manager, command.cancelStack_);
  batch->Push();
  command.CollectLocks(*batch);
  batch->AcquireAll();
  return batch;
}

CommandBase::LockBatch::~LockBatch() {
  // Popping waits for a cancel in progress, which may still be cancelling this batch.
  if (pushed_) stack_.Pop();
  ReleaseAll();
}

void CommandBase::LockBatch::Push() {
  stack_.Push(*this);
  pushed_ = true;
}

void CommandBase::LockBatch::Add(const LockRequest& request) {
  std::shared_ptr<Locking::Lock> lock = manager_.CreateLock(request.name);
  if (!lock) ThrowNoLock(request.name);
  lock->SetDetails(request.details);
  // A name already pending keeps its lock; the new one is dropped.
  pending_.insert(std::move(lock));
}

Common::Error CommandBase::LockBatch::Cancel(const Common::Error&) {
  cancelled_.store(true, std::memory_order_release);
  control_.Cancel();
  if (const Detail::BatchCancelHook hook = g_batchCancelHook.load()) hook();
  return {};
}

void CommandBase::LockBatch::AcquireAll() {
  while (!pending_.empty()) {
    const auto first = pending_.begin();
    std::shared_ptr<Locking::HeldLock> held;
    AcquireLock action(*first, &held);
    Async::WaitingHandler waiting(0);
    control_.Perform(action, waiting, nullptr);
    const Common::Error result = waiting.Wait(nullptr);
    if (!result.IsSuccess()) {
      ReleaseAll();
      throw result;
    }
    held_.push_back(std::move(held));
    pending_.erase(first);
  }
}

void CommandBase::LockBatch::ReleaseAll() noexcept {
  while (!held_.empty()) {
    const std::shared_ptr<Locking::HeldLock> lock = std::move(held_.back());
    held_.pop_back();
    if (!lock) continue;
    Common::String name;
    try {
      name = lock->GetName();
      lock->Release();
    } catch (const Common::Error& failure) {
      TraceReleaseFailure(name, failure);
    } catch (...) {
      // Whatever else the host throws stands for a failed release as well: this runs on
      // every exit of a run, where a foreign exception would end the process.
      TraceReleaseFailure(name, DescribeForeignException("Release"));
    }
  }
}

}  // namespace Vex
