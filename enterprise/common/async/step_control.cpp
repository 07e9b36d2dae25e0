// A job written as a chain of asynchronous steps.
#define COMMON_SOURCE_NAME "enterprise/common/async/step_control"
#define COMMON_SOURCE_TAG_BASE 0x2e3870e85977c80dULL

#include "enterprise/common/async/step_control.h"

#include <utility>

#include "core/common/assert.h"
#include "core/common/localized_text.h"
#include "core/common/string_utils.h"
#include "enterprise/common/async/error.h"

namespace Async {
namespace {

constexpr char16_t kStepOperation[] = u"Step";

// The localized format of `key` with the step's name and `more` substituted.
Common::String DescribingText(Common::MessageKey key, std::vector<Common::String> more = {}) {
  const char16_t* format = Common::GetLocalizedText(key);
  more.insert(more.begin(), Common::String(kStepOperation));
  return Common::SubstituteArgs(format ? Common::String(format) : Common::String(), more);
}

}  // namespace

Common::Error StepControl::SafeStepCompletionDetails::DescribeException(
    const Common::Error& error) {
  const Common::String text = DescribingText(Common::MessageKey::AsyncExceptionThrown);
  Common::Error described(kExceptionThrown, text.c_str(),
                          ERROR_LOCATION_AT("DescribeException", 54));
  described.AddSubError(error);
  return described;
}

Common::Error StepControl::SafeStepCompletionDetails::DescribeStdException(
    const std::exception& exception) {
  const char* what = exception.what();
  const Common::String text = DescribingText(Common::MessageKey::AsyncStdExceptionThrown,
                                             {Common::StringFromUtf8(what ? what : "")});
  return Common::Error(kStdExceptionThrown, text.c_str(),
                       ERROR_LOCATION_AT("DescribeStdException", 59));
}

Common::Error StepControl::SafeStepCompletionDetails::DescribeUnknownException() {
  const Common::String text = DescribingText(Common::MessageKey::AsyncUnknownExceptionThrown);
  return Common::Error(kUnknownExceptionThrown, text.c_str(),
                       ERROR_LOCATION_AT("DescribeUnknownException", 64));
}

StepControl::StepControl() : counter_(std::make_shared<Counter>(0)) {}

void StepControl::Initialize(ActionHandler& finalHandler, StepHandler* rollback, BaseJob* job) {
  finalHandler_ = &finalHandler;
  rollback_ = rollback;
  job_ = job;
}

void StepControl::PerformStep(Action& action, StepHandler* continuation) {
  Bump();
  continuation_ = continuation;
  control_.Perform(action, *this, job_);
}

void StepControl::CompleteWithSuccess() {
  Bump();
  finalHandler_->Completed(Common::Success);
}

void StepControl::Cancel() { control_.Cancel(); }

void StepControl::Completed(const Common::Error& result) {
  result_ = result;
  if (continuation_ != nullptr && (!IsFailure(result) || continuation_->TakesResult())) {
    Continue();
  } else {
    Finish(result);
  }
}

void StepControl::Finish(const Common::Error& result) {
  Bump();
  if (IsFailure(result) && rollback_ != nullptr) {
    // The rollback stays set: a failure that reaches Finish again runs it again.
    result_ = result;
    continuation_ = rollback_;
    ProcessStep();
    return;
  }
  finalHandler_->Completed(result);
}

std::shared_ptr<void> StepControl::KeepAlive() { return shared_from_this(); }

void StepControl::ProcessStep() {
  StepHandler* const step = std::exchange(continuation_, nullptr);
  if (step == nullptr) {
    Common::AssertFailed("Continuation && \"Logic broken\"", COMMON_SOURCE_NAME, __LINE__);
    return;
  }
  // The step may end the chain, and its job may then release this control before the
  // step returns: after the step only the local share of the counter is read.
  const std::shared_ptr<Counter> counter = counter_;
  const std::uint64_t before = counter->fetch_add(1) + 1;
  const Common::Error previous = std::exchange(result_, Common::Success);

  Common::Error stepResult;
  SafeStepCompletionDetails details;
  try {
    stepResult = step->Step(previous);
  }
  ASYNC_CATCH_ALL_INTO(stepResult, details)

  if (counter->load() == before) {
    // The step started nothing and ended nothing: its result ends the chain.
    finalHandler_->Completed(stepResult.GetCode() == kStepsFinished ? Common::Success : stepResult);
    return;
  }
  // Whatever the step started goes on with the chain; a result beside it is lost.
  if (IsFailure(stepResult)) {
    Common::AssertFailed("stepResult == Common::Success && \"Logic broken\"", COMMON_SOURCE_NAME,
                         163);
  }
}

}  // namespace Async
