// Interface of a factory addon: the addon part through which the host gets a command factory.
#pragma once

#include "core/common/error.h"
#include "core/common/non_copyable.h"
#include "ext/include/runtime/component_registry.h"
#include "ext/include/vex/command_factory.h"

namespace Vex {

// Reached by the cast name "PN3Vex12FactoryAddonE".
class FactoryAddon : Common::NonCopyable {
 public:
  virtual ~FactoryAddon() = default;
  // The addon's factory, made on the first call with `services`; borrowed by the host until
  // ReleaseFactory. It may be null, and then the next call tries again.
  virtual Common::Error GetFactory(Runtime::ComponentRegistry* services,
                                   CommandFactory*& factory) = 0;
  virtual void ReleaseFactory() = 0;
};

}  // namespace Vex
