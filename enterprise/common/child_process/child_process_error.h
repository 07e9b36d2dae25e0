// The error codes of child processes (facility 0x025D).
#pragma once

#include <cstdint>

namespace ChildProcess {

// A stream mode outside Inherit..Pipe; no message.
inline constexpr std::uint32_t kBadStreamMode = 0x25D0001;
// A call of the start failed, in the parent or in the child: fields "cmdline", "libcCall"
// and, for the files the child opens and its directory, "file".
inline constexpr std::uint32_t kStartFailed = 0x25D0002;
inline constexpr std::uint32_t kPipeWithoutSink = 0x25D0003;
inline constexpr std::uint32_t kCommunicationFailed = 0x25D0004;
// No argument list could be made; field "cmdline".
inline constexpr std::uint32_t kBadCommandLine = 0x25D0005;

}  // namespace ChildProcess
