// Changes of entries below a POSIX directory and the directory's control requests, on native
// paths; posix_dir names the entries and keeps each answer as its last error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/common/error.h"
#include "core/include/file/dir.h"

namespace PosixDirChanges {

// Each operation answers the empty error on success. An empty path (a directory without a
// path) is refused before any call.
Common::Error Remove(const std::string& path) noexcept;
Common::Error Rename(const std::string& oldPath, const std::string& newPath) noexcept;
// Null `rights` means mode 0755.
Common::Error CreateDir(const std::string& path, const AccessRights* rights) noexcept;
Common::Error RemoveDir(const std::string& path) noexcept;
// Changes the owner of a symbolic link itself, not of its target.
Common::Error SetUnixOwner(const std::string& path, std::uint32_t user,
                           std::uint32_t group) noexcept;
// A symbolic link is refused, also one that took the entry's place after it was inspected.
Common::Error SetUnixPermissions(const std::string& path, std::uint32_t mode) noexcept;
// `kind` is a regular file, a device, a FIFO or a socket; the type bits of `mode` are
// replaced by it.
Common::Error CreateDeviceNode(const std::string& path, EntryKind kind, std::uint32_t mode,
                               std::uint32_t major, std::uint32_t minor) noexcept;
Common::Error CreateHardLink(const std::string& newPath, const std::string& existingPath) noexcept;
// `target` is stored as it is, so a relative target stays relative to the link's directory.
Common::Error CreateSymLink(const std::string& linkPath, const std::string& target) noexcept;
// Times in milliseconds since 1970-01-01 UTC; a symbolic link is refused as above.
Common::Error SetTimes(const std::string& path, std::uint64_t modificationTime,
                       std::uint64_t accessTime) noexcept;

// The device of the file system holding `dirPath`, or of its nearest existing ancestor.
Common::Error FindDevice(const std::string& dirPath, std::uint32_t& major, std::uint32_t& minor);
// The upper-case type name of the file system holding `dirPath`, cut to `capacity` units
// with the terminating zero; empty for an unknown type.
Common::Error GetFileSystemType(const std::string& dirPath, char16_t* name, std::size_t capacity);

}  // namespace PosixDirChanges
