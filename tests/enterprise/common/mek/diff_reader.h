// The host's side of a difference for tests: the new unit rebuilt from the old one and a
// packed difference, by the reading rules alone.
#pragma once

#include <memory>

#include "enterprise/common/mek/unit_factory.h"

namespace Mek::Test {

// The rules, taken in this order: "EmptyDiff" gives the old unit; "FixedTraitedFullCopy" is
// the new unit whole, less the markers; "TraitsOnlyDiff" keeps the old value; a composite
// part over an old composite names each changed property ("Removed", "Added" or a nested
// difference); anything else is the new value. Trait entries ("FullDiff") then remove and
// add traits of the old unit. The names of the format are spelled here a second time, apart
// from the code that writes them, so that a misspelling on either side shows.
std::unique_ptr<Construction::Unit> ReadPackedDiff(const View::Unit& oldUnit,
                                                   const View::Unit& packed,
                                                   const Construction::UnitFactory& factory);

}  // namespace Mek::Test
