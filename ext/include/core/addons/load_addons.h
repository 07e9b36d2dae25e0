// The plug-in's one export, which the host calls once after loading it.
#pragma once

#include "ext/include/core/addons/addon_registrar.h"
#include "ext/include/host/api.h"

// Hands every addon of the plug-in to `registrar`. A failure leaves as a Common::Error.
extern "C" HOST_API void LoadAddons(Core::AddonRegistrar& registrar);

namespace Core {

// What the host looks up under the name "LoadAddons".
using LoadAddonsFunction = void (*)(AddonRegistrar& registrar);

}  // namespace Core
