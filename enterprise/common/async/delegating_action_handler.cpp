// A handler that forwards a transformed result to another handler.
#define COMMON_SOURCE_NAME "enterprise/common/async/delegating_action_handler"

#include "enterprise/common/async/delegating_action_handler.h"

#include "core/common/assert.h"

namespace Async {

void DelegatingActionHandler::Completed(const Common::Error& result) {
  Common::Error transformed;
  try {
    transformed = TransformResult(result);
  } catch (Common::Error& thrown) {
    thrown.AddSubError(result);
    transformed = thrown;
  }
  if (handler_ == nullptr) {
    Common::AssertFailed("Handler && \"Invalid Delegating Action Handler state.\"",
                         COMMON_SOURCE_NAME, 61);
    return;
  }
  handler_->Completed(transformed);
}

}  // namespace Async
