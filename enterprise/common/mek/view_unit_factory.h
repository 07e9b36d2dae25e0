// The host's unit factory, for units exchanged with the host.
#pragma once

#include "enterprise/common/mek/unit_factory.h"

namespace Mek {

// What the host's plain-object runtime hands out, unchecked; it belongs to the host and is
// never destroyed by this program.
const Construction::UnitFactory* GetViewUnitFactory();

}  // namespace Mek
