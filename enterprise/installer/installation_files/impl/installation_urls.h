// The URLs of installer files below a base URL.
#pragma once

#include "core/common/string.h"

namespace EnterpriseInstaller {

// base + '/' + name; no '/' is added after an empty base or one that ends in '/' or '\'.
Common::String JoinUrl(const Common::String& base, const Common::String& name);
// The base alone for an empty name, else base + '/' + name, whatever the base ends with.
Common::String GetUrl(const Common::String& base, const Common::String& name);

}  // namespace EnterpriseInstaller
