// An action that completes with a fixed result inside its own Perform.
#include "enterprise/common/async/immediate_result_action.h"

namespace Async {

std::unique_ptr<Action> ImmediateResultAction::Create(const Common::Error& result) {
  return std::make_unique<ImmediateResultAction>(result);
}

std::unique_ptr<Action> ImmediateResultAction::Create() { return Create(Common::Success); }

std::shared_ptr<Job> ImmediateResultAction::Perform(ActionHandler& handler) {
  // A copy, so that a handler that destroys this action still holds a valid result.
  const Common::Error result = result_;
  return CompleteImmediately(handler, result);
}

std::shared_ptr<Job> CompleteImmediately(ActionHandler& handler, const Common::Error& result) {
  handler.Completed(result);
  return nullptr;
}

std::shared_ptr<Job> CompleteImmediately(ActionHandler& handler) {
  return CompleteImmediately(handler, Common::Success);
}

}  // namespace Async
