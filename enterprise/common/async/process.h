// An action whose runs other actions can wait for.
#pragma once

#include <memory>

#include "enterprise/common/async/action.h"

namespace Async {

class Process : public Action {
 public:
  // An action that succeeds once the run has completed, whatever its result; its job
  // ignores Cancel.
  virtual std::unique_ptr<Action> WaitForCompletion() = 0;
  // An action that completes with the run's result once the run has completed.
  virtual std::unique_ptr<Action> WaitForResult() = 0;
};

}  // namespace Async
