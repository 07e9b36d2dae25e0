// A handler that a thread blocks on until an action's result arrives.
//
// The synchronous run: put a JobControl and a WaitingHandler on the stack, Perform the
// action with the handler, then Wait. Wait first tells the thread's synchronization
// callbacks that it is about to block, so that work it carries can leave for the host's
// service. Another thread may cancel the control meanwhile; Wait returns whatever result
// the control handed over.
#pragma once

#include <cstdint>

#include "core/common/unix/event.h"
#include "enterprise/common/async/action.h"

namespace Async {

class WaitingHandler : public ActionHandler {
 public:
  // Mode 0 makes the event manual-reset, any other value auto-reset (ready for the next
  // run once a waiter has woken).
  explicit WaitingHandler(std::uint32_t mode) noexcept;

  // Touches nothing of the handler after signalling: a woken waiter may destroy it.
  void Completed(const Common::Error& result) override;
  // Blocks without time limit; returns at once when the result came before.
  Common::Error Wait(void* argument);

 private:
  Common::Event event_;
  Common::Error result_;
};

}  // namespace Async
