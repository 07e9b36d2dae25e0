// Host side, tests only: controls of the plain-object runtime stand-in.
#pragma once

#include <cstdint>

#include "ext/include/host/api.h"

namespace HostTest {

// How many units, traits and properties of the host's factory are alive.
HOST_API std::int64_t GetLiveMekObjectCount();

}  // namespace HostTest
