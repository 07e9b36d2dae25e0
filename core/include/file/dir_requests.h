// Control requests that directories answer: their codes and the fields after the code.
#pragma once

#include <cstdint>

#include "core/include/file/file.h"

// "STME": access and modification times of the named entry, in milliseconds since
// 1970-01-01 UTC. A symbolic link is refused.
struct EntryTimesRequest : IoctlRequest {
  static constexpr std::uint64_t kCode = MakeIoctlCode("STME");
  const char16_t* name;
  std::uint64_t modificationTime;
  std::uint64_t unused;
  std::uint64_t accessTime;
};

// "GSYP": the device of the file system holding the directory, or its nearest existing
// ancestor when the directory does not exist yet. `path` becomes the directory's own path.
struct FileSystemDeviceRequest : IoctlRequest {
  static constexpr std::uint64_t kCode = MakeIoctlCode("GSYP");
  std::uint64_t unused[2];
  const char16_t* path;
  std::uint32_t major;
  std::uint32_t minor;
};

// "RMTR": removes everything below the directory and, unless `keepRoot`, the directory
// itself, without following symbolic links. A directory that does so sets `done` and leaves
// the first failure as its last error; for any other the request is not supported.
struct TreeRemovalRequest : IoctlRequest {
  static constexpr std::uint64_t kCode = MakeIoctlCode("RMTR");
  bool keepRoot;
  bool done;
};

// "GFST": the upper-case name of the directory's file-system type, empty when the type is
// unknown. A name longer than the buffer is cut to fit, always with its terminating zero.
struct FileSystemTypeRequest : IoctlRequest {
  static constexpr std::uint64_t kCode = MakeIoctlCode("GFST");
  char16_t name[16];
};
