// The memory file: a read-write random-access file whose content is a byte string in memory.
#pragma once

#include <cstdint>
#include <memory>

#include "core/include/file/file.h"

namespace Common {

// The size no memory file grows beyond.
inline constexpr std::uint64_t kMemoryFileLimit = 0x40000000;

// Writes that would cross the limit are cut there without an error; a truncation beyond it
// stores WriteFailed. Locks and control requests are not supported.
class MemoryFile : public rio_file {
 public:
  // The content, null while it is empty; valid until the next change of the content.
  virtual const unsigned char* GetData() = 0;
  virtual std::uint64_t GetDataSize() = 0;
};

}  // namespace Common

// A new, empty memory file; `limit` replaces the usual size limit.
std::unique_ptr<Common::MemoryFile> CreateMemoryFile(
    std::uint64_t limit = Common::kMemoryFileLimit);
