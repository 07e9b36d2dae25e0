// The innermost unit reached by following the first property of each composite.
#pragma once

#include "enterprise/common/mek/construction.h"

namespace Mek {

// Only the first property (in the composite's order) of each level is looked at; the unit
// itself when it is no composite or has no property.
Construction::Unit& FindLeafUnit(Construction::Unit& unit);

}  // namespace Mek
