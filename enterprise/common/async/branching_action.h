// An action that chooses between two actions by a condition when it is performed.
#pragma once

#include <functional>
#include <memory>

#include "enterprise/common/async/action.h"

namespace Async {

// The chosen action reports straight to the handler, and its job is the branch's job. An
// empty condition throws std::bad_function_call out of Perform; a chosen action that is
// null completes the handler with Async::InvalidUse.
class BranchingAction : public Action {
 public:
  BranchingAction(std::function<bool()> condition, std::shared_ptr<Action> thenAction,
                  std::shared_ptr<Action> elseAction);

  std::shared_ptr<Job> Perform(ActionHandler& handler) override;

 private:
  std::function<bool()> condition_;
  std::shared_ptr<Action> then_;
  std::shared_ptr<Action> else_;
};

}  // namespace Async
