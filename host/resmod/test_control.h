// Host side, tests only: controls of the resource-library stand-in.
#pragma once

#include <cstdint>

#include "ext/include/host/api.h"

namespace HostTest {

// Calls every subscribed language callback, as after a change of the UI language.
HOST_API void AnnounceLanguageChange();
HOST_API unsigned GetLanguageSubscriberCount();

// Makes the next read, rewind or size query of any module file fail; afterwards that file's
// GetFileError hands out a copy of `error` (bytes of the binary error form), or null when
// `error` is null.
HOST_API void FailNextResourceFileOperation(const unsigned char* error, std::uint32_t length);

// How many read, rewind and size calls reached the library so far.
HOST_API unsigned GetResourceFileCallCount();

}  // namespace HostTest
