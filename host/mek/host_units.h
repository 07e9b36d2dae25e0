// Host side: the plain-object runtime's factory and deep copy as the host's own components use
// them.
#pragma once

#include <memory>

#include "enterprise/common/mek/unit_factory.h"
#include "ext/include/host/api.h"

namespace HostMek {

// The runtime's factory; unlike GetMekViewUnitFactory it is never withheld, since the host's
// own components keep their units whatever the plug-in is handed.
HOST_API const Mek::Construction::UnitFactory& GetUnitFactory();

// A deep copy of any unit (value, items, properties and traits at every level) in the
// runtime's own units.
HOST_API std::unique_ptr<Mek::Construction::Unit> CopyUnit(const Mek::View::Unit& source);

}  // namespace HostMek
