// Random bytes from the kernel's random devices, with a last-resort fallback.
#pragma once

#include <cstdint>

namespace Common {

// Fills `size` bytes from "/dev/urandom" (kind 0) or "/dev/random" (any other kind). Each
// device is opened once per process and kept open until exit. A device that cannot be
// opened or read is reported as an assertion; kind 0 then falls back to the kernel's
// getrandom call and, failing that, to the C library's generator, and always succeeds;
// other kinds answer false.
bool GetRandomBytes(void* buffer, std::uint32_t size, int kind);

namespace Detail {

// Tests only: closes the devices and makes the next call open them again from these paths.
void ResetRandomDevicesForTesting(const char* urandomPath, const char* randomPath);

}  // namespace Detail
}  // namespace Common
