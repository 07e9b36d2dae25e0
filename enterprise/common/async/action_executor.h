// Whatever takes actions to run later: sequences and journals.
#pragma once

#include <memory>

#include "enterprise/common/async/action.h"

namespace Async {

class ActionExecutor {
 public:
  virtual ~ActionExecutor() = default;
  // Takes a share of `action`; a null action is ignored.
  virtual void Execute(const std::shared_ptr<Action>& action) = 0;
};

}  // namespace Async
