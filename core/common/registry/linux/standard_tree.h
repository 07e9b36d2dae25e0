// The fixed upper levels of a registry view: named nodes down to the directories mounted as
// keys.
#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "core/common/string.h"

namespace Common::Registry::Detail {

// A directory whose files, named prefix + key name + suffix, are first-level keys.
struct MountPoint {
  String directory;  // absolute
  String prefix;
  String suffix;
};

// A node of the upper levels: a list of child nodes, or a mounted directory.
struct StandardTree {
  String name;
  std::variant<std::vector<std::unique_ptr<StandardTree>>, MountPoint> content;

  bool IsLeaf() const noexcept { return std::holds_alternative<MountPoint>(content); }
};

// Adds `mount` under the key path `path` ('\'-separated) below `tree`, making the list nodes
// on the way that are not there yet (names compared exactly).
void MountDirectory(StandardTree& tree, StringView path, MountPoint mount);

// The root "root" with the machine-wide mounts below `base`: "HKEY_LOCAL_MACHINE\Software\"
// + `company` at `base`, "HKEY_LOCAL_MACHINE\Software\Policies\" + `company` at
// `base`/Policies, "HKEY_CLASSES_ROOT" at `base`/ClassesRoot and "HKEY_USERS" at
// `base`/Users.
std::unique_ptr<StandardTree> BuildStandardTree(const String& base, const String& company);

}  // namespace Common::Registry::Detail
