// Control requests that files answer: their codes and the fields after the code.
#pragma once

#include <cstdint>

#include "core/include/file/file.h"

// "GSEC": the device sector under the current position and the sectors left in its block;
// the sector is all ones inside a hole.
struct SectorRequest : IoctlRequest {
  static constexpr std::uint64_t kCode = MakeIoctlCode("GSEC");
  std::uint64_t sector;
  std::uint64_t sectorCount;
  std::uint8_t flags;
};

// "UIOC": an ioctl(2) passed through with the file's descriptor; errno when it failed.
struct PassThroughIoctlRequest : IoctlRequest {
  static constexpr std::uint64_t kCode = MakeIoctlCode("UIOC");
  std::uint32_t request;
  std::uint64_t argument;
  std::int32_t result;
  std::int32_t errnoValue;
};

// "SAMI": every further write appends.
struct AppendModeRequest : IoctlRequest {
  static constexpr std::uint64_t kCode = MakeIoctlCode("SAMI");
};

// "GUFL" reads and "SUFL" sets the inode flags.
struct InodeFlagsRequest : IoctlRequest {
  static constexpr std::uint64_t kGetCode = MakeIoctlCode("GUFL");
  static constexpr std::uint64_t kSetCode = MakeIoctlCode("SUFL");
  std::uint32_t flags;
};

// "SFTM": modification and access times in milliseconds since 1970-01-01 UTC.
struct FileTimesRequest : IoctlRequest {
  static constexpr std::uint64_t kCode = MakeIoctlCode("SFTM");
  std::uint64_t modificationTime;
  std::uint64_t unused;
  std::uint64_t accessTime;
};

// "SDAT": frees the storage of a range and keeps the file size.
struct DeallocateRangeRequest : IoctlRequest {
  static constexpr std::uint64_t kCode = MakeIoctlCode("SDAT");
  std::uint64_t offset;
  std::uint64_t length;
};
