// The lock-free state machine that runs one action at a time and completes its handler once.
#define COMMON_SOURCE_NAME "enterprise/common/async/job_control"
#define COMMON_SOURCE_TAG_BASE 0x1ce6880afc17c50ULL

#include "enterprise/common/async/job_control.h"

#include <sched.h>

#include <optional>
#include <utility>
#include <vector>

#include "core/common/assert.h"
#include "core/common/localized_text.h"
#include "core/common/string_utils.h"
#include "core/common/trace.h"
#include "core/common/trace_level_error.h"
#include "enterprise/common/async/error.h"

namespace Async {
namespace {

constexpr std::int32_t kFailureTraceLevel = 4;

constinit const JobControl::TransitionTable kTransitions = JobControl::BuildTransitionTable();
constinit std::atomic<std::uint64_t> g_lastControlId{0};

constexpr char kSecondPerform[] = "!\"State logic broken. Second Perform() called.\"";
constexpr char kSecondPerformMaybe[] = "!\"State logic broken. Second Perform() called?\"";
constexpr char kSecondCompleted[] = "!\"State logic broken. Second Completed() called.\"";
constexpr char kSecondCompletedMaybe[] = "!\"State logic broken. Second Completed() called?\"";
constexpr char kSyncPoint[] = "syncPoint && \"State logic broken.\"";
constexpr char kFinishState[] =
    "State() == STATE_CANCEL_SCHEDULED_WAIT_ALL && \"State logic broken.\"";
constexpr char kPremature[] =
    "(state == STATE_BEGIN || state == STATE_CANCEL_SCHEDULED_WAIT_ALL) && \"Premature "
    "JobControl destruction.\"";

void ReportBroken(const char* expression, int line) {
  Common::AssertFailed(expression, COMMON_SOURCE_NAME, line);
}

// The three describing errors of one operation, named by `operationKey`, at the lines
// given for its description.
struct ExceptionDescriptionSites {
  Common::MessageKey operationKey;
  std::uint32_t exceptionLine;
  std::uint32_t stdExceptionLine;
  std::uint32_t unknownExceptionLine;
};

constexpr ExceptionDescriptionSites kPerformSites{Common::MessageKey::AsyncPerformOperation, 50, 55,
                                                  60};
constexpr ExceptionDescriptionSites kFinishSites{Common::MessageKey::AsyncCompletionOperation, 69,
                                                 74, 79};

Common::String LocalizedOrEmpty(Common::MessageKey key) {
  const char16_t* text = Common::GetLocalizedText(key);
  return text ? Common::String(text) : Common::String();
}

Common::Error MakeDescribingError(std::uint32_t code, Common::MessageKey formatKey,
                                  std::vector<Common::String> arguments, const char* function,
                                  std::uint32_t line) {
  const Common::String text =
      Common::SubstituteArgs(LocalizedOrEmpty(formatKey), std::move(arguments));
  return Common::MakeTraceLevelError(code, text.c_str(), ERROR_LOCATION_AT(function, line));
}

Common::Error DescribeExceptionAt(const ExceptionDescriptionSites& sites,
                                  const Common::Error& error) {
  Common::Error described = MakeDescribingError(
      kExceptionThrown, Common::MessageKey::AsyncExceptionThrown,
      {LocalizedOrEmpty(sites.operationKey)}, "DescribeException", sites.exceptionLine);
  described.AddSubError(error);
  return described;
}

Common::Error DescribeStdExceptionAt(const ExceptionDescriptionSites& sites,
                                     const std::exception& exception) {
  return MakeDescribingError(
      kStdExceptionThrown, Common::MessageKey::AsyncStdExceptionThrown,
      {LocalizedOrEmpty(sites.operationKey), Common::StringFromUtf8(exception.what())},
      "DescribeStdException", sites.stdExceptionLine);
}

Common::Error DescribeUnknownExceptionAt(const ExceptionDescriptionSites& sites) {
  return MakeDescribingError(kUnknownExceptionThrown,
                             Common::MessageKey::AsyncUnknownExceptionThrown,
                             {LocalizedOrEmpty(sites.operationKey)}, "DescribeUnknownException",
                             sites.unknownExceptionLine);
}

// Calls the handler; whatever it throws is traced and dropped. The description and the
// outcome are made only when something was thrown, so the plain path builds nothing.
void SafeFinish(ActionHandler& handler, const Common::Error& result) {
  try {
    handler.Completed(result);
  } catch (...) {
    JobControl::FinishExceptionDescription description;
    const Common::Error outcome = DescribeCaughtError(description);
    if (IsFailure(outcome)) Common::TraceError(kFailureTraceLevel, outcome);
  }
}

}  // namespace

Common::Error JobControl::PerformExceptionDescription::DescribeException(
    const Common::Error& error) {
  return DescribeExceptionAt(kPerformSites, error);
}
Common::Error JobControl::PerformExceptionDescription::DescribeStdException(
    const std::exception& exception) {
  return DescribeStdExceptionAt(kPerformSites, exception);
}
Common::Error JobControl::PerformExceptionDescription::DescribeUnknownException() {
  return DescribeUnknownExceptionAt(kPerformSites);
}
Common::Error JobControl::FinishExceptionDescription::DescribeException(
    const Common::Error& error) {
  return DescribeExceptionAt(kFinishSites, error);
}
Common::Error JobControl::FinishExceptionDescription::DescribeStdException(
    const std::exception& exception) {
  return DescribeStdExceptionAt(kFinishSites, exception);
}
Common::Error JobControl::FinishExceptionDescription::DescribeUnknownException() {
  return DescribeUnknownExceptionAt(kFinishSites);
}

JobControl::JobControl() noexcept
    : transitions_(&kTransitions),
      id_(g_lastControlId.fetch_add(1, std::memory_order_relaxed) + 1),
      result_(ResultNotSet::Get()) {}

JobControl::~JobControl() {
  const std::uint64_t state = state_.load(std::memory_order_acquire);
  if (state != STATE_BEGIN && state != STATE_CANCEL_SCHEDULED_WAIT_ALL) {
    ReportBroken(kPremature, 140);
  }
}

bool JobControl::Move(std::uint64_t from, std::uint64_t to) noexcept {
  const unsigned bit = static_cast<unsigned>(to * kStateCount + from);
  if (((*transitions_)[bit / 8] & (1U << (bit % 8))) == 0) return false;
  return state_.compare_exchange_strong(from, to, std::memory_order_acq_rel,
                                        std::memory_order_acquire);
}

// A hand-over is short, but its thread may have been preempted: yield instead of burning
// the core that it needs.
std::uint64_t JobControl::ReadStateOutsideFinishing() const noexcept {
  std::uint64_t state = state_.load(std::memory_order_acquire);
  while (state == STATE_FINISHING) {
    sched_yield();
    state = state_.load(std::memory_order_acquire);
  }
  return state;
}

void JobControl::Perform(Action& action, ActionHandler& handler, DescriptiveEntity* describer) {
  handler_ = &handler;
  describer_ = describer;
  if (PreventiveCancel()) return;

  completedInRun_.store(false, std::memory_order_release);
  std::shared_ptr<Job> job;
  std::optional<Common::Error> failure;
  try {
    job = action.Perform(*this);
  } catch (...) {
    // Described only when something was thrown, so the plain path builds nothing. The
    // failure is handed over after the handler: the completion chain it starts must not
    // run while this exception is alive.
    PerformExceptionDescription description;
    Common::Error outcome = DescribeCaughtError(description);
    if (IsFailure(outcome)) failure.emplace(std::move(outcome));
  }
  if (failure) return PerformFailed(*failure);
  // Written before the move out of STATE_BEGIN publishes it; the local reference keeps
  // the job for the cancel of STATE_CANCEL_ON_START.
  job_ = job;
  PerformStarted(job);
}

bool JobControl::PreventiveCancel() {
  if (state_.load(std::memory_order_acquire) != STATE_CANCEL_SCHEDULED_WAIT_ALL) return false;
  if (!Move(STATE_CANCEL_SCHEDULED_WAIT_ALL, STATE_FINISHING)) {
    ReportBroken(kSecondPerform, 152);
    return false;
  }
  result_ = MakeCancelledError(ERROR_LOCATION_AT("PreventiveCancel", 155));
  SafeFinishRun();
  return true;
}

// Inlined into Perform, its one caller: the call was a noticeable share of a synchronous run.
[[gnu::always_inline]] inline void JobControl::PerformStarted(const std::shared_ptr<Job>& job) {
  for (;;) {
    const std::uint64_t state = ReadStateOutsideFinishing();
    switch (state) {
      case STATE_BEGIN:
        if (Move(state, STATE_RUNNING)) return;
        break;
      case STATE_EARLY_COMPLETION:
        if (Move(state, STATE_FINISHING)) return SafeFinishRun();
        break;
      case STATE_CANCEL_SCHEDULED_WAIT_ALL:
        if (job) {
          if (Move(state, STATE_CANCEL_ON_START)) job->Cancel();
        } else if (Move(state, STATE_CANCEL_DELIVERED)) {
          return;
        }
        break;
      case STATE_EARLY_COMPLETION_CANCEL_SCHEDULED:
        if (!Move(state, STATE_CANCEL_SCHEDULED_WAIT_ALL)) ReportBroken(kSyncPoint, 270);
        return SafeFinishRun();
      case STATE_CANCEL_ON_START:
        if (Move(state, STATE_CANCEL_DELIVERED)) return;
        break;
      case STATE_CANCEL_ON_START_COMPLETED:
        if (!Move(state,
                  IsCancelled(result_) ? STATE_FINISHING : STATE_CANCEL_SCHEDULED_WAIT_ALL)) {
          ReportBroken(kSyncPoint, 293);
        }
        return SafeFinishRun();
      case STATE_RUNNING:
        return ReportBroken(kSecondPerform, 220);
      case STATE_CANCEL_DELIVERED:
        return ReportBroken(kSecondPerform, 259);
      case STATE_CANCELLING:
        return ReportBroken(kSecondPerform, 302);
      default:
        return ReportBroken(kSecondPerform, 309);
    }
  }
}

void JobControl::PerformFailed(const Common::Error& error) {
  Common::TraceError(kFailureTraceLevel, error);
  // An action that completed before it threw may still be storing its result; the throw
  // wins, once that completion has published its state.
  if (completedInRun_.exchange(true, std::memory_order_acq_rel)) {
    std::uint64_t state = state_.load(std::memory_order_acquire);
    while (state == STATE_BEGIN || state == STATE_CANCEL_SCHEDULED_WAIT_ALL) {
      sched_yield();
      state = state_.load(std::memory_order_acquire);
    }
  }
  result_ = error;
  for (;;) {
    const std::uint64_t state = ReadStateOutsideFinishing();
    switch (state) {
      case STATE_BEGIN:
      case STATE_EARLY_COMPLETION:
      case STATE_CANCEL_SCHEDULED_WAIT_ALL:
        if (Move(state, STATE_FINISHING)) return SafeFinishRun();
        break;
      case STATE_EARLY_COMPLETION_CANCEL_SCHEDULED:
      case STATE_CANCEL_ON_START_COMPLETED:
        if (!Move(state, STATE_FINISHING)) ReportBroken(kSyncPoint, state == 5 ? 380 : 400);
        return SafeFinishRun();
      case STATE_CANCEL_ON_START:
        return ReportBroken(kSecondPerformMaybe, 390);
      case STATE_RUNNING:
        return ReportBroken(kSecondPerform, 342);
      case STATE_CANCEL_DELIVERED:
        return ReportBroken(kSecondPerform, 370);
      case STATE_CANCELLING:
        return ReportBroken(kSecondPerform, 410);
      default:
        return ReportBroken(kSecondPerform, 417);
    }
  }
}

void JobControl::Completed(const Common::Error& result) {
  if (completedInRun_.exchange(true, std::memory_order_acq_rel)) {
    const std::uint64_t state = state_.load(std::memory_order_acquire);
    if (state == STATE_CANCELLING_COMPLETED) return ReportBroken(kSecondCompletedMaybe, 540);
    return ReportBroken(kSecondCompleted, state == STATE_EARLY_COMPLETION_CANCEL_SCHEDULED ? 506
                                          : state == STATE_CANCEL_ON_START_COMPLETED       ? 523
                                                                                           : 478);
  }
  // Only a failure with a describer is wrapped; anything else is stored as it came.
  if (describer_ != nullptr && IsFailure(result)) {
    result_ = ApplyErrorContext(result);
  } else if (!result.IsSuccess() || !result_.IsSuccess()) {
    result_ = result;
  }
  for (;;) {
    const std::uint64_t state = ReadStateOutsideFinishing();
    switch (state) {
      case STATE_BEGIN:
        if (Move(state, STATE_EARLY_COMPLETION)) return;
        break;
      case STATE_RUNNING:
        if (Move(state, STATE_FINISHING)) return SafeFinishRun();
        break;
      case STATE_CANCEL_SCHEDULED_WAIT_ALL:
        if (Move(state, STATE_EARLY_COMPLETION_CANCEL_SCHEDULED)) return;
        break;
      case STATE_CANCEL_DELIVERED:
        if (!Move(state,
                  IsCancelled(result_) ? STATE_FINISHING : STATE_CANCEL_SCHEDULED_WAIT_ALL)) {
          ReportBroken(kSyncPoint, 498);
        }
        return SafeFinishRun();
      case STATE_CANCEL_ON_START:
        if (Move(state, STATE_CANCEL_ON_START_COMPLETED)) return;
        break;
      case STATE_CANCELLING:
        if (Move(state, STATE_CANCELLING_COMPLETED)) return;
        break;
      case STATE_CANCELLING_COMPLETED:
        return ReportBroken(kSecondCompletedMaybe, 540);
      case STATE_EARLY_COMPLETION:
        return ReportBroken(kSecondCompleted, 478);
      case STATE_EARLY_COMPLETION_CANCEL_SCHEDULED:
        return ReportBroken(kSecondCompleted, 506);
      default:
        return ReportBroken(kSecondCompleted, 523);
    }
  }
}

void JobControl::Cancel() {
  for (;;) {
    const std::uint64_t state = state_.load(std::memory_order_acquire);
    switch (state) {
      case STATE_BEGIN:
        if (Move(state, STATE_CANCEL_SCHEDULED_WAIT_ALL)) return;
        break;
      case STATE_RUNNING:
        if (Move(state, STATE_CANCELLING)) return CancelRunning();
        break;
      case STATE_EARLY_COMPLETION:
        if (Move(state, STATE_EARLY_COMPLETION_CANCEL_SCHEDULED)) return;
        break;
      case STATE_FINISHING:
        if (Move(state, STATE_CANCEL_SCHEDULED_WAIT_ALL)) return;
        break;
      default:
        // 8 and 9 belong to the Cancel that entered them; the others need nothing more.
        return;
    }
  }
}

// Run by the Cancel that moved 1 to 8: only it leaves 8 and 9, so the job it cancels stays
// the control's until it is done.
void JobControl::CancelRunning() {
  const std::shared_ptr<Job> job = job_;
  if (job) job->Cancel();
  for (;;) {
    const std::uint64_t state = state_.load(std::memory_order_acquire);
    if (state == STATE_CANCELLING) {
      if (Move(state, STATE_CANCEL_DELIVERED)) return;
    } else if (Move(state,
                    IsCancelled(result_) ? STATE_FINISHING : STATE_CANCEL_SCHEDULED_WAIT_ALL)) {
      return SafeFinishRun();
    }
  }
}

void JobControl::SafeFinishRun() {
  // Everything is taken out of the control before the state leaves STATE_FINISHING; the
  // handler may destroy the control, so nothing of it is touched after the state move.
  // Between runs no result is set: the empty error that the move leaves stands for that,
  // since the shared ResultNotSet would cost two reference-count changes per run and
  // nothing reads the stored result before the next completion has set it.
  // A success travels as the shared empty error, so that the plain path destroys no
  // error value.
  ActionHandler* handler = std::exchange(handler_, nullptr);
  const std::shared_ptr<Job> job = std::move(job_);
  std::optional<Common::Error> failure;
  if (!result_.IsSuccess()) failure.emplace(std::move(result_));
  if (!Move(STATE_FINISHING, STATE_BEGIN) &&
      state_.load(std::memory_order_acquire) != STATE_CANCEL_SCHEDULED_WAIT_ALL) {
    ReportBroken(kFinishState, 661);
  }
  if (handler != nullptr) return SafeFinish(*handler, failure ? *failure : Common::Success);
  Common::TraceError(
      kFailureTraceLevel,
      Common::Error(kNullHandler, "Can't perform JobControl::SafeFinishRun with null handler.",
                    ERROR_LOCATION_AT("FinishRun", 665)));
}

Common::Error JobControl::ApplyErrorContext(const Common::Error& result) {
  if (!IsFailure(result) || describer_ == nullptr) return result;
  try {
    const Description description = describer_->Describe();
    Common::Error context(kContextError, description.text.c_str(), description.lineTag,
                          description.file, description.function, description.line);
    context.AddSubError(result);
    return context;
  } catch (...) {
    Detail::RethrowIfForcedUnwind();
    return result;
  }
}

}  // namespace Async
