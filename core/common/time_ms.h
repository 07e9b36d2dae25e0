// The wall-clock time in milliseconds, the time unit of the file layer.
#pragma once

#include <cstdint>

namespace Common {

// Milliseconds since 1970-01-01 UTC.
std::uint64_t GetTimeMs() noexcept;

}  // namespace Common
