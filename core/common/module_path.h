// The path of the plug-in's own shared object and the normalising join of native paths.
#pragma once

#include <string>

#include "core/common/string.h"

namespace Common {

// Absolute path of the shared object that holds this code (native encoding); empty when
// it cannot be found.
std::string GetOwnModulePath();

// The same path with bytes 0x80..0xFF as U+F880..U+F8FF (the raw-byte form of file names).
String GetOwnModulePathU16();

// The part of GetOwnModulePath after its last '/'.
std::string GetOwnModuleFileName();

// Joins `name` to `path`: empty segments and "." are skipped, ".." climbs (never above
// "/"), and a name beginning with '/' replaces the path.
std::string JoinNativePath(const std::string& path, const std::string& name);

namespace Detail {

// The absolute path for the file name that dladdr reported: relative names are joined to
// `currentDir` (null when the current directory is unknown, which gives the empty text),
// bare names are resolved through "/proc/self/exe".
std::string ResolveModulePath(const std::string& reportedName, const char* currentDir);

// Each byte below 0x80 as the same unit, each byte 0x80..0xFF as U+F800 plus the byte.
String WidenRawBytes(const std::string& bytes);

}  // namespace Detail
}  // namespace Common
