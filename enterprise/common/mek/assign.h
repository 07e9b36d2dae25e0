// Assignment of one unit's value into an existing unit, in place, after a dry check pass.
#pragma once

#include <cstdint>

#include "enterprise/common/mek/unit_factory.h"

namespace Mek {

inline constexpr std::uint32_t kAssignPropertyMissingErrorCode = 0xFA0010;
inline constexpr std::uint32_t kAssignKindMismatchErrorCode = 0xFA0011;
inline constexpr std::uint32_t kAssignTraitsMismatchErrorCode = 0xFA0012;

namespace Util {

// Writes the source's value into the target through the target's own value interfaces, so
// that the target object, its traits and the properties the source does not name stay
// where they are. Scalars and complex values are overwritten; an array gets deep copies of
// the source's items in place of its own; composites are assigned property by property.
// Traits are never written, except those inside array items, which come with the copies.
//
// Both units must be of the same kind at every level (no conversion of any kind), every
// trait of a source unit must be on its target with an equal value, and every property
// of a source composite must exist in the target. A first pass checks all of that over the
// whole pair and throws Mek::ModuleError (0xFA0012 traits, 0xFA0011 kinds, 0xFA0010 a
// missing property, 0xFA0021 pairs nested more than 256 levels below the top) before
// anything is written. An array whose copies fail keeps its items; whatever else the
// factory throws passes through and may leave earlier properties assigned.
//
// The factory makes the copies of array items. The source must not be part of the target.
void Assign(Modification::Unit& target, const View::Unit& source,
            const Construction::UnitFactory& factory);

}  // namespace Util
}  // namespace Mek
