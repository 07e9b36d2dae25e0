// A limit on how many actions run at once, with the actions beyond it queued in order.
#define COMMON_SOURCE_NAME "enterprise/common/async/semaphore"
#define COMMON_SOURCE_TAG_BASE 0xd7761d47edeb390aULL

#include "enterprise/common/async/semaphore.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include "core/common/assert.h"
#include "core/common/localized_text.h"
#include "core/common/unix/mutex.h"
#include "core/common/unix/thread.h"
#include "enterprise/common/async/base_job.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/immediate_result_action.h"
#include "enterprise/common/async/job_control.h"
#include "enterprise/common/async/service.h"
#include "enterprise/common/async/thread_environment.h"

namespace Async::Detail {

class SemaphoreLogic final : public std::enable_shared_from_this<SemaphoreLogic> {
 public:
  class SemaphoreJob;

  explicit SemaphoreLogic(std::uint32_t count) noexcept;
  ~SemaphoreLogic();

  std::shared_ptr<Job> Perform(std::unique_ptr<Action> action, ActionHandler& handler);
  std::uint32_t GetRunningCount();

 private:
  bool TryAcquire(const std::shared_ptr<SemaphoreJob>& job);
  void Start(SemaphoreJob& job);
  std::shared_ptr<SemaphoreJob> TakeNext();
  bool StartNext();
  // Gives a unit back. A completion inside its own start on this thread leaves the next
  // starts to the loop that started it.
  void Release(std::uint64_t performingThread);

  const std::uint32_t count_;
  ThreadEnvironmentProvider* const provider_;
  // Guards the running count and the queue; never held while an action is performed or
  // a handler completed.
  Common::Mutex mutex_;
  std::uint32_t runningCount_ = 0;
  std::deque<std::shared_ptr<SemaphoreJob>> queue_;
};

namespace {

constexpr std::uint32_t kDescribeLine = 154;
constexpr std::uint32_t kCancelLine = 142;

ThreadEnvironmentProvider* ServiceEnvironmentProvider() {
  Service* service = GetService();
  return service != nullptr ? service->GetThreadEnvironment() : nullptr;
}

}  // namespace

class SemaphoreLogic::SemaphoreJob final : public BaseJob, public ActionHandler {
 public:
  SemaphoreJob(std::shared_ptr<SemaphoreLogic> logic, std::unique_ptr<Action> action,
               ActionHandler& handler, std::shared_ptr<ThreadEnvironment> environment) noexcept
      : logic_(std::move(logic)),
        action_(std::move(action)),
        environment_(std::move(environment)),
        pendingHandler_(&handler) {}

  Description Describe() override {
    const char16_t* text = Common::GetLocalizedText(Common::MessageKey::AsyncSemaphoreJob);
    return Description(text ? Common::String(text) : Common::String(),
                       ERROR_LOCATION_AT("Describe", kDescribeLine));
  }

  void Cancel() override {
    if (ActionHandler* handler = pendingHandler_.exchange(nullptr)) {
      // Still queued: the queue drops the job without giving it a unit.
      action_.reset();
      handler->Completed(MakeCancelledError(ERROR_LOCATION_AT("Cancel", kCancelLine)));
      return;
    }
    control_.Cancel();
  }

  // The caller may release the job from inside its handler: only copies are used after.
  void Completed(const Common::Error& result) override {
    ActionHandler* const handler = runningHandler_;
    const std::uint64_t performingThread = performingThread_.load();
    const std::shared_ptr<SemaphoreLogic> logic = logic_;
    try {
      handler->Completed(result);
    } catch (...) {
      // The control catches what the handler throws; the unit must not go with it.
      logic->Release(performingThread);
      throw;
    }
    logic->Release(performingThread);
  }

 private:
  friend class SemaphoreLogic;

  // Exchanged by whichever of a start and a cancel comes first; the start keeps it.
  ActionHandler* TakePendingHandler() noexcept {
    ActionHandler* handler = pendingHandler_.exchange(nullptr);
    runningHandler_ = handler;
    return handler;
  }
  void Run(std::unique_ptr<Action> action) {
    performingThread_.store(Common::GetCurrentThreadId());
    control_.Perform(*action, *this, this);
    performingThread_.store(0);
  }

  const std::shared_ptr<SemaphoreLogic> logic_;
  // Handed over at the start, or destroyed by a cancel while queued.
  std::unique_ptr<Action> action_;
  std::shared_ptr<ThreadEnvironment> environment_;
  std::atomic<ActionHandler*> pendingHandler_;
  ActionHandler* runningHandler_ = nullptr;
  JobControl control_;
  // The thread inside this job's start, 0 outside it.
  std::atomic<std::uint64_t> performingThread_{0};
};

SemaphoreLogic::SemaphoreLogic(std::uint32_t count) noexcept
    : count_(count), provider_(ServiceEnvironmentProvider()) {}

SemaphoreLogic::~SemaphoreLogic() {
  if (runningCount_ != 0) {
    Common::AssertFailed(
        "!RunningCount && \"Don't destroy semaphore until all jobs has finished.\"",
        COMMON_SOURCE_NAME, 194);
  }
}

std::shared_ptr<Job> SemaphoreLogic::Perform(std::unique_ptr<Action> action,
                                             ActionHandler& handler) {
  std::shared_ptr<SemaphoreLogic> self = shared_from_this();
  std::shared_ptr<ThreadEnvironment> environment =
      provider_ != nullptr ? provider_->Capture() : nullptr;
  auto job = std::make_shared<SemaphoreJob>(std::move(self), std::move(action), handler,
                                            std::move(environment));
  // A job that queued behind cancelled ones may find a unit free: the loop starts it.
  if (TryAcquire(job)) Start(*job);
  while (StartNext()) {
  }
  return job;
}

std::uint32_t SemaphoreLogic::GetRunningCount() {
  std::lock_guard lock(mutex_);
  return runningCount_;
}

// Behind waiting jobs a job waits too, even when a unit is free: a unit given back is free
// for a moment before the releasing thread starts the front job, and a newcomer taking it
// then would overtake the queue.
bool SemaphoreLogic::TryAcquire(const std::shared_ptr<SemaphoreJob>& job) {
  std::lock_guard lock(mutex_);
  if ((count_ == 0 || runningCount_ < count_) && queue_.empty()) {
    ++runningCount_;
    return true;
  }
  queue_.push_back(job);
  return false;
}

// A job started inside Perform runs in the caller's own environment.
void SemaphoreLogic::Start(SemaphoreJob& job) {
  job.environment_.reset();
  if (job.TakePendingHandler() == nullptr) {
    Common::AssertFailed("prepareResult && \"State logic broken.\"", COMMON_SOURCE_NAME, 274);
    std::lock_guard lock(mutex_);
    --runningCount_;
    return;
  }
  job.Run(std::move(job.action_));
}

std::shared_ptr<SemaphoreLogic::SemaphoreJob> SemaphoreLogic::TakeNext() {
  std::lock_guard lock(mutex_);
  while (!queue_.empty() && (count_ == 0 || runningCount_ < count_)) {
    std::shared_ptr<SemaphoreJob> job = std::move(queue_.front());
    queue_.pop_front();
    if (job->TakePendingHandler() != nullptr) {
      ++runningCount_;
      return job;
    }
  }
  return nullptr;
}

bool SemaphoreLogic::StartNext() {
  const std::shared_ptr<SemaphoreJob> job = TakeNext();
  if (!job) return false;
  std::unique_ptr<Action> action = std::move(job->action_);
  {
    ThreadEnvironmentScope scope(provider_, std::move(job->environment_));
    job->Run(std::move(action));
  }
  return true;
}

void SemaphoreLogic::Release(std::uint64_t performingThread) {
  {
    std::lock_guard lock(mutex_);
    --runningCount_;
  }
  if (performingThread == Common::GetCurrentThreadId()) return;
  const std::shared_ptr<SemaphoreLogic> self = shared_from_this();
  while (StartNext()) {
  }
}

namespace {

class BoundAction final : public Action {
 public:
  BoundAction(std::shared_ptr<SemaphoreLogic> logic, std::unique_ptr<Action> action) noexcept
      : logic_(std::move(logic)), action_(std::move(action)) {}

  std::shared_ptr<Job> Perform(ActionHandler& handler) override {
    if (!action_) return CompleteImmediately(handler, MakeInvalidUseError(ERROR_LOCATION));
    return logic_->Perform(std::move(action_), handler);
  }

 private:
  const std::shared_ptr<SemaphoreLogic> logic_;
  std::unique_ptr<Action> action_;
};

}  // namespace
}  // namespace Async::Detail

namespace Async {

Semaphore::Semaphore(std::uint32_t count)
    : logic_(std::make_shared<Detail::SemaphoreLogic>(count)) {}

Semaphore::~Semaphore() = default;

std::unique_ptr<Action> Semaphore::Bind(std::unique_ptr<Action> action) {
  return std::make_unique<Detail::BoundAction>(logic_, std::move(action));
}

std::uint32_t Semaphore::GetRunningCountForTesting() const { return logic_->GetRunningCount(); }

}  // namespace Async
