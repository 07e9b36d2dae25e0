// Names and places of temporary directories, and the error of a location that cannot be made.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/common/error.h"
#include "core/common/string.h"
#include "core/include/file/dir.h"

namespace EnterpriseInstaller {

// A temporary location or resource file could not be prepared.
inline constexpr std::uint32_t kTempLocationError = 0x624E20;

// The error above, without fields, at the given location.
Common::Error MakeTempLocationError(Common::LineTag tag, const char* file, const char* function,
                                    std::uint32_t line) noexcept;

// A new random GUID as 36 upper-case hexadecimal characters and hyphens.
Common::String GenerateTempName();

// "/var/lib/<company>/Temp/": the company folder is the text of CompanyKeyName. Throws the
// directory layer's error, or kTempLocationError when that text is missing or is not one
// plain path component.
Common::String GetDefaultTempDirPath();

// Creates `name` with mode 0700 below `basePath` (the default temporary path when empty),
// making the base and its parents as needed, and opens it. An existing entry of that name
// is refused with the directory layer's error, which holds 0x40013: a temporary directory
// is never one that somebody else made. Throws on every failure and leaves no directory of
// its own behind.
std::unique_ptr<rio_dir> PrepareLocation(const Common::String& basePath,
                                         const Common::String& name);

namespace Detail {

// PrepareLocation in the default temporary path under names from `generateName`, tried
// again with a new name while the name exists, at most kTempNameAttempts times.
inline constexpr int kTempNameAttempts = 4;
std::unique_ptr<rio_dir> PrepareUniqueLocation(const std::function<Common::String()>& generateName);

// Whether `text` names one entry of a directory: not empty, not "." or "..", and without
// '/' or '\'.
bool IsPlainPathComponent(const char16_t* text);

}  // namespace Detail
}  // namespace EnterpriseInstaller
