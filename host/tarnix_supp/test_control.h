// Host side, tests only: controls of the Linux-support stand-in.
#pragma once

#include "ext/include/host/api.h"

namespace HostTest {

enum class TarnixCall { kOpen, kClose, kRangeLock };

// The next call of that kind fails with `errnoValue` without doing anything.
HOST_API void FailNextTarnixCall(TarnixCall call, int errnoValue);

// Descriptors opened through TarnixOpen and not yet closed through TarnixClose.
HOST_API int GetOpenTarnixDescriptorCount();

}  // namespace HostTest
