// Actions started as they are added, and one asynchronous wait for all of them.
#define COMMON_SOURCE_NAME "enterprise/common/async/lazy_barrier"
#define COMMON_SOURCE_TAG_BASE 0x9174396a01b27bf2ULL

#include "enterprise/common/async/lazy_barrier.h"

#include <atomic>
#include <cstdint>
#include <iterator>
#include <list>
#include <mutex>
#include <utility>

#include "core/common/localized_text.h"
#include "core/common/unix/mutex.h"
#include "enterprise/common/async/action_adaptor.h"
#include "enterprise/common/async/base_job.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/immediate_result_action.h"
#include "enterprise/common/async/job_control.h"
#include "enterprise/common/async/waiting_handler.h"

namespace Async {
namespace {

constexpr std::uint32_t kDescribeLine = 242;
constexpr std::uint32_t kCancelLine = 231;

constinit std::atomic<Detail::AddStartHook> g_addStartHook{nullptr};

}  // namespace

// Owned through a std::shared_ptr from the start: every entry takes a share for the length
// of its completion. It must live until nothing is pending.
class LazyBarrier::BarrierJob final : public BaseJob,
                                      public std::enable_shared_from_this<BarrierJob> {
 public:
  class OneActionHandler;

  Description Describe() override {
    const char16_t* text = Common::GetLocalizedText(Common::MessageKey::AsyncBarrierJob);
    return Description(text ? Common::String(text) : Common::String(),
                       ERROR_LOCATION_AT("Describe", kDescribeLine));
  }
  void Cancel() override;

  // Lists an entry for an action to come and counts it as pending, or answers the
  // group's failure and lists nothing. Called under the barrier's mutex, so that a Wait
  // that takes the job out afterwards waits for the entry.
  OneActionHandler* Reserve(Common::Error& refusal);
  // Performs the action of a reserved entry; answers the group's result after the start.
  Common::Error Start(OneActionHandler& entry, Action& action);
  // Registers the handler of Wait or of CancelAndWait and answers at once when nothing
  // is pending.
  void RegisterWait(ActionHandler& handler, bool cancelling);

 private:
  using Entries = std::list<OneActionHandler>;

  void EntryCompleted(OneActionHandler& entry, const Common::Error& result);

  // Guards every field below; released before an action is performed, an entry is
  // cancelled or a waiting handler is completed.
  Common::Mutex mutex_;
  std::uint32_t pending_ = 0;
  // One entry per running action, in the order of adding, until a cancel moves them all
  // into the snapshot; there they stay until the job ends.
  Entries entries_;
  std::shared_ptr<Entries> snapshot_;
  Common::Error result_;
  ActionHandler* waitHandler_ = nullptr;
  ActionHandler* cancelWaitHandler_ = nullptr;
};

class LazyBarrier::BarrierJob::OneActionHandler final : public ActionHandler {
 public:
  explicit OneActionHandler(BarrierJob& owner) noexcept : owner_(owner) {}

  // The control has handed its result over and touches nothing of itself any more, so
  // the entry may remove itself, control and all, from inside this call.
  void Completed(const Common::Error& result) override {
    const Common::Error copy = result;
    const std::shared_ptr<BarrierJob> job = owner_.shared_from_this();
    job->EntryCompleted(*this, copy);
  }
  void Cancel() { control_.Cancel(); }

 private:
  friend class BarrierJob;

  BarrierJob& owner_;
  JobControl control_;
  Entries::iterator position_;
};

LazyBarrier::BarrierJob::OneActionHandler* LazyBarrier::BarrierJob::Reserve(
    Common::Error& refusal) {
  std::lock_guard lock(mutex_);
  if (IsFailure(result_)) {
    refusal = result_;
    return nullptr;
  }
  OneActionHandler& entry = entries_.emplace_back(*this);
  entry.position_ = std::prev(entries_.end());
  ++pending_;
  return &entry;
}

// A cancel that came between the reservation and this call stays on the entry's control,
// which then completes at once without performing the action.
Common::Error LazyBarrier::BarrierJob::Start(OneActionHandler& entry, Action& action) {
  entry.control_.Perform(action, entry, this);
  std::lock_guard lock(mutex_);
  return result_;
}

void LazyBarrier::BarrierJob::EntryCompleted(OneActionHandler& entry, const Common::Error& result) {
  std::unique_lock lock(mutex_);
  // An empty list has been handed to the snapshot, which keeps the entry.
  if (!entries_.empty()) entries_.erase(entry.position_);
  if (IsFailure(result) && !IsFailure(result_)) {
    result_ = result;
    if (--pending_ != 0) {
      lock.unlock();
      Cancel();
      return;
    }
  } else if (--pending_ != 0) {
    // A later failure, or one after a cancel, is dropped.
    return;
  }
  if (ActionHandler* cancelWait = cancelWaitHandler_) {
    lock.unlock();
    cancelWait->Completed(Common::Success);
  } else if (ActionHandler* wait = waitHandler_) {
    const Common::Error copy = result_;
    lock.unlock();
    wait->Completed(copy);
  }
}

void LazyBarrier::BarrierJob::Cancel() {
  std::shared_ptr<Entries> snapshot;
  {
    std::lock_guard lock(mutex_);
    if (entries_.empty()) return;
    snapshot_ = std::make_shared<Entries>();
    snapshot_->swap(entries_);
    snapshot = snapshot_;
    if (!IsFailure(result_)) result_ = MakeCancelledError(ERROR_LOCATION_AT("Cancel", kCancelLine));
  }
  // Completions of these entries leave the snapshot as it is, so it is walked unlocked.
  for (OneActionHandler& entry : *snapshot) entry.Cancel();
}

void LazyBarrier::BarrierJob::RegisterWait(ActionHandler& handler, bool cancelling) {
  std::unique_lock lock(mutex_);
  (cancelling ? cancelWaitHandler_ : waitHandler_) = &handler;
  if (pending_ != 0) return;
  const Common::Error result = result_;
  lock.unlock();
  handler.Completed(result);
}

namespace Detail {

AddStartHook SetAddStartHookForTesting(AddStartHook hook) noexcept {
  return g_addStartHook.exchange(hook);
}

}  // namespace Detail

LazyBarrier::LazyBarrier() = default;

LazyBarrier::~LazyBarrier() {
  if (!HoldsJob()) return;
  auto cancelAndWait = [this](ActionHandler& handler) { return CancelAndWait(handler); };
  Detail::ActionAdaptor<decltype(cancelAndWait)> action(cancelAndWait, EmptyData());
  JobControl control;
  WaitingHandler waiting(1);
  control.Perform(action, waiting, nullptr);
  waiting.Wait(nullptr);
}

bool LazyBarrier::HoldsJob() const {
  std::lock_guard lock(mutex_);
  return job_ != nullptr;
}

Common::Error LazyBarrier::Add(Action& action) {
  std::shared_ptr<BarrierJob> job;
  BarrierJob::OneActionHandler* entry;
  {
    // The entry is reserved before the job can be taken out: a Wait either finds it
    // pending and waits for it, or came first and left this Add a new job. Barrier's mutex
    // first, then the job's.
    std::lock_guard lock(mutex_);
    if (!job_) job_ = std::make_shared<BarrierJob>();
    job = job_;
    Common::Error refusal;
    entry = job->Reserve(refusal);
    if (entry == nullptr) return refusal;
  }
  if (const Detail::AddStartHook hook = g_addStartHook.load()) hook(*this);
  return job->Start(*entry, action);
}

std::shared_ptr<Job> LazyBarrier::Wait(ActionHandler& handler) {
  std::shared_ptr<BarrierJob> job = TakeJob();
  if (!job) return CompleteImmediately(handler);
  job->RegisterWait(handler, false);
  return job;
}

std::shared_ptr<Job> LazyBarrier::CancelAndWait(ActionHandler& handler) {
  std::shared_ptr<BarrierJob> job = TakeJob();
  if (!job) return CompleteImmediately(handler);
  job->Cancel();
  job->RegisterWait(handler, true);
  return job;
}

std::shared_ptr<LazyBarrier::BarrierJob> LazyBarrier::TakeJob() {
  std::lock_guard lock(mutex_);
  return std::move(job_);
}

}  // namespace Async
