// Host side, tests only: controls of the resource-library stand-in.
#pragma once

#include "ext/include/host/api.h"

namespace HostTest {

// Calls every subscribed language callback, as after a change of the UI language.
HOST_API void AnnounceLanguageChange();
HOST_API unsigned GetLanguageSubscriberCount();

}  // namespace HostTest
