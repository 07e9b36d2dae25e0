// The host's side of addon loading: where LoadAddons hands every addon.
#pragma once

#include <memory>

#include "ext/include/core/addons/addon.h"

namespace Core {

// The host keeps an addon by moving it out of the pointer; an addon still in the pointer
// after the call is the caller's to destroy. The plug-in never destroys the registrar, so
// its destructor is not in the table and AddAddon is the first slot.
class AddonRegistrar {
 public:
  // True when the host took the addon; the plug-in looks at the pointer instead.
  virtual bool AddAddon(std::unique_ptr<Addon>& addon) = 0;

 protected:
  ~AddonRegistrar() = default;
};

}  // namespace Core
