// Host side: applies a packed difference to the stored object it was made against.
//
// The difference records only what changed from the old unit O to the new unit N; the
// applier rebuilds N from O and the difference in the host's own units. A marker is a trait
// with a nil value; a trait entry is a composite trait value marked "FullDiff". Read at each
// level, in this order: "FixedTraitedFullCopy" (the unit is N whole), "TraitsOnlyDiff" (N's
// value is O's), two composites (the properties name what changed: "Removed", "Added" or a
// nested difference), otherwise the unit's value is N's; then N's traits are O's changed by
// the entries. The root must carry "PackedDiff"; with "EmptyDiff" N equals O.
#pragma once

#include <memory>

#include "enterprise/common/mek/unit_factory.h"

namespace HostAgent {

// N, in the host's units. A patch that is not a packed difference, or does not fit O (a
// property removed or changed that O lacks, one added that O has, an entry without its
// two sides), raises kStoreBadRequest; O is only read.
std::unique_ptr<Mek::Construction::Unit> ApplyPackedDiff(const Mek::View::Unit& stored,
                                                         const Mek::View::Unit& patch);

}  // namespace HostAgent
