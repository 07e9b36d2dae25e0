// The registration of a command's cancel handling with the activity context for one run.
#include "enterprise/common/vex/command/cancel_handler_scope.h"

#include "core/common/trace.h"

namespace Vex {

CancelHandlerScope::CancelHandlerScope(ActivityContext& context, CancelHandler& handler)
    : context_(context) {
  const Common::Error failure = context_.SetCancelHandler(handler);
  if (!failure.IsSuccess()) throw failure;
}

CancelHandlerScope::~CancelHandlerScope() {
  const Common::Error failure = context_.ClearCancelHandler();
  if (!failure.IsSuccess()) Common::TraceError(1, failure);
}

}  // namespace Vex
