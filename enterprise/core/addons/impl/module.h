// The module handed to the module's own load function, and that function.
#pragma once

#include "core/common/non_copyable.h"
#include "ext/include/core/addons/addon_registrar.h"

namespace Core {

// Made by LoadAddons on its stack for the module's load function.
class Module : Common::NonCopyable {
 public:
  virtual ~Module() = default;
};

}  // namespace Core

// The module's load function, run by LoadAddons after every loading trigger.
void LoadModuleAddons(Core::Module& module, Core::AddonRegistrar& registrar);
