// A declared link to another machine, opened only when its access point is asked for.
#pragma once

#include "core/common/non_copyable.h"
#include "ext/include/binding/access_point.h"

namespace Runtime {

class HostServiceAccessor : Common::NonCopyable {
 public:
  virtual ~HostServiceAccessor() = default;
  // Opens the link and connects anew on every call; the host's failures are thrown.
  virtual Binding::AccessPointPtr GetAccessPoint() const = 0;
};

}  // namespace Runtime
