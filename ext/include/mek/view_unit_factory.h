// Interface of the host's plain-object runtime: the factory of units exchanged with the host.
#pragma once

#include "ext/include/host/api.h"

namespace Mek::Construction {
class UnitFactory;
}  // namespace Mek::Construction

// Stores the host's unit factory in `*factory`. The factory belongs to the host and stays
// valid for the life of the process.
HOST_API void GetMekViewUnitFactory(const Mek::Construction::UnitFactory** factory);
