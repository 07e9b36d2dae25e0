// An action that chooses between two actions by a condition when it is performed.
#define COMMON_SOURCE_NAME "enterprise/common/async/branching_action"

#include "enterprise/common/async/branching_action.h"

#include <utility>

#include "enterprise/common/async/error.h"
#include "enterprise/common/async/immediate_result_action.h"

namespace Async {

BranchingAction::BranchingAction(std::function<bool()> condition,
                                 std::shared_ptr<Action> thenAction,
                                 std::shared_ptr<Action> elseAction)
    : condition_(std::move(condition)),
      then_(std::move(thenAction)),
      else_(std::move(elseAction)) {}

std::shared_ptr<Job> BranchingAction::Perform(ActionHandler& handler) {
  // Copies: the condition or the chosen action may release the branch meanwhile.
  const std::function<bool()> condition = condition_;
  const std::shared_ptr<Action> thenAction = then_;
  const std::shared_ptr<Action> elseAction = else_;
  const std::shared_ptr<Action>& chosen = condition() ? thenAction : elseAction;
  if (!chosen) return CompleteImmediately(handler, MakeInvalidUseError(ERROR_LOCATION));
  return chosen->Perform(handler);
}

}  // namespace Async
