// Closing of descriptors and streams that catches double closes (EBADF) by the close policy.
#pragma once

#include <cstdio>

namespace Common {

// close() and fclose() of the C library; a failure with EBADF acts on the close policy
// unless the check is suspended. Other results are returned unchanged.
int SafeClose(int descriptor);
int SafeFClose(std::FILE* stream);

// Switch the EBADF check off and on process-wide (the launcher's child closes inherited
// descriptors blindly).
void SuspendSafeClose();
void ResumeSafeClose();

namespace Detail {

// Reaction to EBADF: none, abort the process, or a breakpoint trap and return.
enum class SafeClosePolicy : int { Ignore = 0, Abort = 1, Break = 2 };

// The policy for a value of ORVANTA_SAFE_CLOSE (null when unset).
SafeClosePolicy ParseSafeClosePolicy(const char* value);

// The policy read from the environment at load.
SafeClosePolicy GetSafeClosePolicy();

}  // namespace Detail
}  // namespace Common
