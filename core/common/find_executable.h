// Lookup of an executable by name on the system directories and the search path.
#pragma once

#include <string>

namespace Common {

// The full path of the executable `name`: the first hit in "/sbin/", "/usr/sbin/",
// "/usr/local/sbin/", "/bin/", "/usr/bin/", "/usr/local/bin/", "/lib/udev/", then in the
// absolute entries of PATH up to its first empty entry. Hits are cached for as long as
// they stay executable. Empty when not found.
std::string FindExecutable(const std::string& name);

}  // namespace Common
