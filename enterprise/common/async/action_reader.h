// A source that pushes actions into a consumer while its reading runs.
#pragma once

#include <memory>

#include "core/common/error.h"
#include "core/common/non_copyable.h"
#include "enterprise/common/async/action.h"

namespace Async {

class ActionConsumer : Common::NonCopyable {
 public:
  virtual ~ActionConsumer() = default;
  // Takes the action out of the pointer when it accepts it; a refused action stays with
  // the caller, and after a refusal the reader hands over nothing more.
  virtual Common::Error Consume(std::unique_ptr<Action>& action) = 0;
};

class ActionReader : Common::NonCopyable {
 public:
  virtual ~ActionReader() = default;
  // Called once: starts the reading, hands each action to `consumer`, one call at a time
  // and only while the reading runs, and then completes `handler` once.
  virtual std::shared_ptr<Job> Read(ActionConsumer& consumer, ActionHandler& handler) = 0;
};

}  // namespace Async
