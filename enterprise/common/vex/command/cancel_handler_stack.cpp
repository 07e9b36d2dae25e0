// The cancel handlers of one command, cancelled from the top down as one handler.
#include "enterprise/common/vex/command/cancel_handler_stack.h"

#include <mutex>

#include "core/common/trace.h"

namespace Vex {
namespace {

constexpr std::int32_t kFailureTraceLevel = 1;

void CancelOne(CancelHandler& handler, const Common::Error& reason) {
  const Common::Error failure = handler.Cancel(reason);
  if (!failure.IsSuccess()) Common::TraceError(kFailureTraceLevel, failure);
}

}  // namespace

void CancelHandlerStack::Push(CancelHandler& handler) {
  std::lock_guard lock(mutex_);
  handlers_.push_back(&handler);
  if (cancelled_) CancelOne(handler, reason_);
}

void CancelHandlerStack::Pop() {
  std::lock_guard lock(mutex_);
  if (!handlers_.empty()) handlers_.pop_back();
}

Common::Error CancelHandlerStack::Cancel(const Common::Error& reason) {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  reason_ = reason;
  // By index: a handler may push or pop while it is cancelled.
  for (std::size_t i = handlers_.size(); i > 0; --i) {
    if (i <= handlers_.size()) CancelOne(*handlers_[i - 1], reason_);
  }
  return {};
}

}  // namespace Vex
