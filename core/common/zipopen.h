// The plug-in's resource module, opened once per process, and its files as si_file objects.
#pragma once

#include <memory>

#include "core/include/file/file.h"
#include "ext/include/resmod/resource_api.h"

namespace Common {

// The resource module stored in the plug-in's own file, or null when it cannot be opened
// (the next call tries again). The handle is shared: callers never close it.
ResourceApi::Module* OpenResourceModule();

// A file of the resource module, or null when the module has no file of that name (or
// cannot be opened). Each code unit of `name` counts by its low byte. Failed reads, rewinds
// and size queries leave their reason as the file's last error and are never thrown.
std::unique_ptr<si_file> OpenResourceFile(const char16_t* name);

}  // namespace Common
