// Host side, tests only: controls of the plain-object runtime stand-in.
#pragma once

#include <cstdint>

#include "ext/include/host/api.h"

namespace HostTest {

// How many units, traits and properties of the host's factory are alive.
HOST_API std::int64_t GetLiveMekObjectCount();

// While withheld, GetMekViewUnitFactory hands out no factory, as a host without one does.
HOST_API void SetViewUnitFactoryWithheld(bool withheld);

}  // namespace HostTest
