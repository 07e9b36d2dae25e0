// The cancel handlers of one command, cancelled from the top down as one handler.
#pragma once

#include <vector>

#include "core/common/error.h"
#include "core/common/unix/mutex.h"
#include "ext/include/vex/cancel_handler.h"

namespace Vex {

// Once cancelled, the stack stays cancelled: a handler pushed later is cancelled at once
// with the reason kept. The mutex is held for the whole of Cancel, and Push and Pop take
// it too, so that a handler popped after a cancel began is popped only once the cancel is
// over. It is recursive: a handler may push or pop from inside its Cancel.
class CancelHandlerStack final : public CancelHandler {
 public:
  CancelHandlerStack() = default;
  ~CancelHandlerStack() override = default;

  // Borrowed until popped.
  void Push(CancelHandler& handler);
  // Drops the top entry.
  void Pop();
  // Cancels every handler, top first, with `reason`; a handler's failure is traced at
  // level 1 and the others are still cancelled. Always an empty error.
  Common::Error Cancel(const Common::Error& reason) override;

 private:
  std::vector<CancelHandler*> handlers_;
  Common::Mutex mutex_;
  bool cancelled_ = false;
  Common::Error reason_;
};

}  // namespace Vex
