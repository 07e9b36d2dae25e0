// Names of file-system types by their statfs magic numbers.
#pragma once

#include <cstdint>

namespace Common {

// The name of the file-system type with this statfs magic number ("ext2", "xfs", ...), or
// the empty text for an unknown number. The text lives as long as the process.
const char* GetFileSystemTypeName(std::uint32_t magic) noexcept;

}  // namespace Common
