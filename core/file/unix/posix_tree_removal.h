// Removal of a POSIX directory tree through descriptors, never through a symbolic link.
#pragma once

#include <string>

#include "core/common/error.h"

// Removes everything below the directory `path` and, unless `keepRoot`, the directory itself.
// Each subdirectory is opened below the descriptor of its parent without following links and
// its entries are removed relative to it, so an entry replaced by a link during the walk
// never leads it out of the tree. A root that is a symbolic link is not emptied: kept, it is
// left alone, otherwise the link itself is removed. A failure does not stop the walk; the
// first one is answered, with the codes, fields and locations of the directory's own
// listing and removal operations.
Common::Error RemovePosixDirTree(const std::string& path, bool keepRoot);

namespace Detail {

// Called with the path of each subdirectory after its parent was listed and before it is
// opened, where a test can change the entry.
using SubdirOpenHook = void (*)(const std::string& path);
// Installs `hook` (null for none) and answers the one it replaces.
SubdirOpenHook SetSubdirOpenHookForTesting(SubdirOpenHook hook) noexcept;

}  // namespace Detail
