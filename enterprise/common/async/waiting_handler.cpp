// A handler that a thread blocks on until an action's result arrives.
#include "enterprise/common/async/waiting_handler.h"

#include "enterprise/common/async/synchronization_callback.h"

namespace Async {

WaitingHandler::WaitingHandler(std::uint32_t mode) noexcept : event_(mode == 0, false) {}

void WaitingHandler::Completed(const Common::Error& result) {
  result_ = result;
  event_.Set();
}

Common::Error WaitingHandler::Wait(void* argument) {
  Synchronize(argument);
  event_.Wait();
  return result_;
}

}  // namespace Async
