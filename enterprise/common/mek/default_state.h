// The state of a record built with its type's defaults.
#pragma once

#include "enterprise/common/mek/construction_registry.h"
#include "enterprise/common/mek/plain_object.h"

namespace Mek {

// A composite made with `factory` (0xFA0001 for null), filled by `construct` and closed,
// as the state of a record with `handler` (null for the default one).
ObjectState MakeDefaultState(ConstructionFunction construct,
                             const Construction::UnitFactory* factory, ErrorHandler* handler);

}  // namespace Mek
