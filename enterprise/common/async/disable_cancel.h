// An action whose job ignores Cancel, so that the action it owns runs to its own end.
#pragma once

#include <memory>

#include "enterprise/common/async/action.h"

namespace Async {

// Takes over `action`. Each Perform of the returned action performs the owned one under a
// job of its own whose Cancel does nothing; the handler receives the owned action's own
// result, wrapped by a job control like any result. Without an owned action the handler
// is completed with Async::InvalidUse.
std::unique_ptr<Action> DisableCancel(std::unique_ptr<Action> action);

}  // namespace Async
