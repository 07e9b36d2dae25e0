// Algorithms over any file and directory implementation: chunked copy, directory trees and the
// typed control-request senders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/common/error.h"
#include "core/include/file/dir.h"
#include "core/include/file/file.h"

// "GMFN" asks a directory for a value of the named entry, "SMFN" sets it.
struct GmfnValueRequest : IoctlRequest {
  static constexpr std::uint64_t kGetCode = MakeIoctlCode("GMFN");
  static constexpr std::uint64_t kSetCode = MakeIoctlCode("SMFN");
  const char16_t* name;
  std::uint32_t value;
};

// "SMUF" sets the same value on an open file.
struct GmfnFileValueRequest : IoctlRequest {
  static constexpr std::uint64_t kCode = MakeIoctlCode("SMUF");
  std::uint32_t value;
};

inline constexpr std::size_t kDefaultCopyChunkSize = 64 * 1024;

// Copies `source` into `destination` chunk by chunk until a read brings no more bytes;
// `copied` counts the bytes written. A failure is taken from the object where it arose. A
// chunk size of 0 stands for the default size.
Common::Error SimpleCopyFile(i_file* source, o_file* destination, std::uint64_t& copied,
                             std::size_t chunkSize = kDefaultCopyChunkSize) noexcept;
Common::Error SimpleCopyFile(i_file* source, o_file* destination,
                             std::size_t chunkSize = kDefaultCopyChunkSize) noexcept;

// Makes sure that `dir` exists, creating the missing directories above it as well; an
// entry that exists already counts as made. `rights` (or null for the default mode) is
// given to every creation.
Common::Error CreateDirTree(rio_dir& dir, const AccessRights* rights) noexcept;

// Removes everything below `dir` and, unless `keepRoot`, `dir` itself, never through a
// symbolic link. A directory that answers "RMTR" walks its tree itself; any other is walked
// through its objects. A failure, also a listing that stops before its end, does not stop
// the walk; the first one is answered.
Common::Error RemoveDirTree(rio_dir& dir, bool keepRoot) noexcept;

// The inode flags of the named file ("GUFL").
Common::Error GetUnixFileFlags(i_dir& dir, const char16_t* name, std::uint32_t& flags) noexcept;
Common::Error GetGmfnValue(o_dir& dir, const char16_t* name, std::uint32_t& value) noexcept;
Common::Error SetGmfnValueByName(o_dir& dir, const char16_t* name, std::uint32_t value) noexcept;
Common::Error SetGmfnValueOnFile(file_object& file, std::uint32_t value) noexcept;
