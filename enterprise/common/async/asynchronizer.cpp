// Actions produced by a reader, performed one at a time in the order they are produced.
#define COMMON_SOURCE_NAME "enterprise/common/async/asynchronizer"
#define COMMON_SOURCE_TAG_BASE 0x41d8d749260e26f3ULL

#include "enterprise/common/async/asynchronizer.h"

#include <utility>

#include "core/common/assert.h"
#include "core/common/localized_text.h"
#include "core/common/trace_level_error.h"
#include "enterprise/common/async/action_adaptor.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/gateway.h"
#include "enterprise/common/async/job_composition.h"
#include "enterprise/common/async/lazy_barrier.h"
#include "enterprise/common/async/semaphore.h"

namespace Async::AsynchronizerImpl {
namespace {

constexpr std::uint32_t kJobDescribeLine = 100;
constexpr std::uint32_t kActionJobDescribeLine = 58;

Description DescribeAt(Common::MessageKey key, std::uint32_t line) {
  const char16_t* text = Common::GetLocalizedText(key);
  return Description(text ? Common::String(text) : Common::String(),
                     ERROR_LOCATION_AT("Describe", line));
}

}  // namespace

// The job of one accepted action: it takes the asynchronizer's gateway exclusively, then
// performs the action and gives the capture back once the action's Perform has returned.
class ActionJob final : public JobComposition<ActionJob> {
 public:
  ActionJob(std::shared_ptr<Action> action, Gateway& gateway) noexcept
      : gateway_(gateway), sharedAction_(std::move(action)) {}

  Description Describe() override {
    return DescribeAt(Common::MessageKey::AsyncAsynchronizerActionJob, kActionJobDescribeLine);
  }

  void Start(ActionHandler& handler) {
    Steps().Initialize(handler, nullptr, this);
    Continuation().Bind(&ActionJob::RunAction);
    auto capture = [this](ActionHandler& granted) {
      return gateway_.CaptureExclusive(flag_, granted);
    };
    ActionRefAdaptor<decltype(capture)> captureAction(capture);
    Steps().PerformStep(captureAction, &Continuation());
  }

 private:
  // The action's result ends this job, which may then be released before the Perform
  // returns: only local copies are used after it.
  void RunAction() {
    const std::unique_ptr<Gateway::Flag> flag = std::move(flag_);
    const std::shared_ptr<Action> action = sharedAction_;
    Steps().PerformStep(*action, nullptr);
  }

  Gateway& gateway_;
  // Members end in reverse order: a flag still held gives its capture back first.
  const std::shared_ptr<Action> sharedAction_;
  std::unique_ptr<Gateway::Flag> flag_;
};

// Accepting actions, recording the first failure and the steps of the job: read, then
// wait for the barrier, or cancel it and wait when a failure has been recorded.
class BaseAsynchronizerJob : public JobComposition<BaseAsynchronizerJob>, public ActionConsumer {
 public:
  Description Describe() override {
    return DescribeAt(Common::MessageKey::AsyncAsynchronizerJob, kJobDescribeLine);
  }

  Common::Error Consume(std::unique_ptr<Action>& action) override;

  void Start(ActionHandler& handler);

 protected:
  explicit BaseAsynchronizerJob(std::unique_ptr<ActionReader> reader) noexcept
      : reader_(std::move(reader)) {}

  virtual Common::Error AddAction(std::unique_ptr<Action>& action) = 0;
  virtual std::unique_ptr<Action> CreateBarrierWaitAction() = 0;
  virtual std::unique_ptr<Action> CreateBarrierCancelAction() = 0;
  // Whether accepted actions were added and no barrier step has taken them since.
  virtual bool BarrierHoldsActions() = 0;

 private:
  std::shared_ptr<Job> PerformAction(const std::shared_ptr<Action>& action, ActionHandler& handler);
  void ReadCompleted();
  Common::Error Rollback(const Common::Error& failure);
  Common::Error GetFailReason() { return failReason_; }
  void PerformCancelStep();

  std::unique_ptr<ActionReader> reader_;
  Gateway gateway_;
  // Touched by one party at a time: the reader while it reads, then the steps in turn.
  bool accepting_ = true;
  bool finishing_ = false;
  Common::Error failReason_;
};

void BaseAsynchronizerJob::Start(ActionHandler& handler) {
  JobComposition::Rollback().Bind(&BaseAsynchronizerJob::Rollback);
  Steps().Initialize(handler, &JobComposition::Rollback(), this);
  Continuation().Bind(&BaseAsynchronizerJob::ReadCompleted);
  auto read = [this](ActionHandler& readHandler) { return reader_->Read(*this, readHandler); };
  ActionRefAdaptor<decltype(read)> readAction(read);
  Steps().PerformStep(readAction, &Continuation());
}

Common::Error BaseAsynchronizerJob::Consume(std::unique_ptr<Action>& action) {
  if (IsFailure(failReason_)) {
    Common::AssertFailed("FailReason == Common::Success && \"Top-level logic broken.\"",
                         COMMON_SOURCE_NAME, 107);
  }
  if (!accepting_) {
    return Common::MakeTraceLevelError(
        kConsumerClosed, Common::GetLocalizedText(Common::MessageKey::AsyncConsumerClosed),
        ERROR_LOCATION_AT("Consume", 111));
  }
  // Nothing could run it; the reader keeps it.
  if (!action) return MakeInvalidUseError(ERROR_LOCATION);
  std::shared_ptr<Action> shared(std::move(action));
  auto perform = [this, shared](ActionHandler& handler) { return PerformAction(shared, handler); };
  std::unique_ptr<Action> adaptor = Detail::MakeActionAdaptor(std::move(perform));
  const Common::Error result = AddAction(adaptor);
  if (IsFailure(result)) {
    accepting_ = false;
    failReason_ = result;
  }
  return result;
}

std::shared_ptr<Job> BaseAsynchronizerJob::PerformAction(const std::shared_ptr<Action>& action,
                                                         ActionHandler& handler) {
  auto job = std::make_shared<ActionJob>(action, gateway_);
  job->Start(handler);
  return job;
}

void BaseAsynchronizerJob::ReadCompleted() {
  accepting_ = false;
  if (IsFailure(failReason_) && !finishing_) {
    finishing_ = true;
    PerformCancelStep();
    return;
  }
  finishing_ = true;
  const std::unique_ptr<Action> wait = CreateBarrierWaitAction();
  Steps().PerformStep(*wait, nullptr);
}

// A failed step without a continuation that takes it. Once finishing, the first failure
// ends the job, unless a pending cancel stopped the last barrier step before it reached
// the barrier: the accepted actions still run then, and a new cancel step waits for them.
// That step is not stopped too, since the stopped one used the pending cancel up.
Common::Error BaseAsynchronizerJob::Rollback(const Common::Error& failure) {
  if (!IsFailure(failReason_)) failReason_ = failure;
  if (finishing_ && !BarrierHoldsActions()) return failReason_;
  accepting_ = false;
  finishing_ = true;
  PerformCancelStep();
  return Common::Success;
}

void BaseAsynchronizerJob::PerformCancelStep() {
  Continuation().Bind(&BaseAsynchronizerJob::GetFailReason);
  const std::unique_ptr<Action> cancel = CreateBarrierCancelAction();
  Steps().PerformStep(*cancel, &Continuation());
}

// Every accepted action goes to a lazy barrier, which the last steps wait for.
class LazyBarrierAsynchronizerJob : public BaseAsynchronizerJob {
 protected:
  using BaseAsynchronizerJob::BaseAsynchronizerJob;

  Common::Error AddAction(std::unique_ptr<Action>& action) override {
    return barrier_.Add(*action);
  }
  std::unique_ptr<Action> CreateBarrierWaitAction() override {
    return Detail::MakeActionAdaptor([this](ActionHandler& h) { return barrier_.Wait(h); });
  }
  std::unique_ptr<Action> CreateBarrierCancelAction() override {
    return Detail::MakeActionAdaptor(
        [this](ActionHandler& h) { return barrier_.CancelAndWait(h); });
  }
  bool BarrierHoldsActions() override { return barrier_.HoldsJob(); }

  LazyBarrier barrier_;
};

// Every accepted action is bound to a semaphore of count 1 first: one runs at a time.
class SequenceAsynchronizerJob final : public LazyBarrierAsynchronizerJob {
 public:
  explicit SequenceAsynchronizerJob(std::unique_ptr<ActionReader> reader) noexcept
      : LazyBarrierAsynchronizerJob(std::move(reader)) {}

 protected:
  Common::Error AddAction(std::unique_ptr<Action>& action) override {
    const std::unique_ptr<Action> bound = semaphore_.Bind(std::move(action));
    return barrier_.Add(*bound);
  }

 private:
  Semaphore semaphore_{1};
};

}  // namespace Async::AsynchronizerImpl

namespace Async {

std::shared_ptr<Job> ExecuteSequentially(std::unique_ptr<ActionReader>& reader,
                                         ActionHandler& handler) {
  auto job = std::make_shared<AsynchronizerImpl::SequenceAsynchronizerJob>(std::move(reader));
  job->Start(handler);
  return job;
}

}  // namespace Async
