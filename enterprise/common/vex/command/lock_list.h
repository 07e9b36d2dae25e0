// The locks a command declares before it runs.
#pragma once

#include "core/common/non_copyable.h"
#include "core/common/string.h"

namespace Vex {

struct LockRequest {
  // The resource to lock; locks are taken in the order of these names.
  Common::String name;
  // Handed to the host's lock unchanged.
  Common::String details;
};

class LockList : Common::NonCopyable {
 public:
  virtual ~LockList() = default;
  // A name declared again is taken once.
  virtual void Add(const LockRequest& request) = 0;
};

}  // namespace Vex
