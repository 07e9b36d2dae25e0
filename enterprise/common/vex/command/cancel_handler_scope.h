// The registration of a command's cancel handling with the activity context for one run.
#pragma once

#include "core/common/non_copyable.h"
#include "ext/include/vex/activity_context.h"

namespace Vex {

class CancelHandlerScope : Common::NonCopyable {
 public:
  // Throws the context's failure to take the handler; nothing is then registered.
  CancelHandlerScope(ActivityContext& context, CancelHandler& handler);
  // Withdraws the handler; a failure to do so is traced at level 1.
  virtual ~CancelHandlerScope();

 private:
  ActivityContext& context_;
};

}  // namespace Vex
