// The error codes of child processes (facility 0x025D).
#pragma once

#include <cstdint>

namespace ChildProcess {

inline constexpr std::uint32_t kCommunicationFailed = 0x25D0004;

}  // namespace ChildProcess
