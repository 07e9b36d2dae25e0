// The continuation of a step chain: what runs after a step's action has completed.
#pragma once

#include "core/common/error.h"
#include "core/common/non_copyable.h"

namespace Async {

class StepHandler : Common::NonCopyable {
 public:
  virtual ~StepHandler() = default;
  // Given the previous action's result: starts the next action, ends the chain, or returns
  // the chain's result (Async::StepsFinished reads as success).
  virtual Common::Error Step(const Common::Error& previous) = 0;
  // Whether the step also runs after a failed action.
  virtual bool TakesResult() = 0;
};

}  // namespace Async
