// What a cancel of an activity reaches: implemented by the plug-in, called by the host.
#pragma once

#include "core/common/error.h"
#include "core/common/non_copyable.h"

namespace Vex {

class CancelHandler : Common::NonCopyable {
 public:
  virtual ~CancelHandler() = default;
  // Called on any thread with the reason of the cancel.
  virtual Common::Error Cancel(const Common::Error& reason) = 0;
};

}  // namespace Vex
