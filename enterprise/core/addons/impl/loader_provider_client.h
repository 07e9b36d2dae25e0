// The process-wide holder of the host's addon loader provider.
#pragma once

#include "ext/include/core/addons/addon_loader.h"

namespace Core {

// The host hands its provider to every addon it initializes; one provider is expected for
// the whole process. Nothing in the plug-in reads it back yet.
class AddonLoaderProviderClient {
 public:
  // Stores `provider` (null included). Replacing a stored provider by another one is
  // reported as a broken condition, and the new one is stored all the same.
  static void SetInstance(AddonLoaderProvider* provider);
};

namespace Detail {

// The provider whose loader loads nothing: every LoadModule fails with 0xC10001.
AddonLoaderProvider& GetNullAddonLoaderProvider();

}  // namespace Detail
}  // namespace Core
