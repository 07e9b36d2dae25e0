// The one way an addon of the plug-in reaches the host.
#pragma once

#include <memory>

#include "ext/include/core/addons/addon_registrar.h"

namespace Core {

// Offers `addon` to the host. An addon the host leaves in the pointer is destroyed before
// this returns, so that it is gone before the caller makes the next one; one the host took
// is the host's. A failure of the host's call destroys the addon and propagates.
inline void HandOverAddon(AddonRegistrar& registrar, std::unique_ptr<Addon> addon) {
  registrar.AddAddon(addon);
}

}  // namespace Core
