// An action that completes with a fixed result inside its own Perform.
#pragma once

#include <memory>

#include "enterprise/common/async/action.h"

namespace Async {

// Can be performed any number of times; completes its handler each time.
class ImmediateResultAction : public Action {
 public:
  static std::unique_ptr<Action> Create(const Common::Error& result);
  static std::unique_ptr<Action> Create();

  explicit ImmediateResultAction(const Common::Error& result) : result_(result) {}

  std::shared_ptr<Job> Perform(ActionHandler& handler) override;

 private:
  const Common::Error result_;
};

// Completes `handler` with `result` and returns the empty job of a finished action.
std::shared_ptr<Job> CompleteImmediately(ActionHandler& handler, const Common::Error& result);
std::shared_ptr<Job> CompleteImmediately(ActionHandler& handler);

}  // namespace Async
