// The walk of a unit tree one depth at a time, for searches that end in the first layers.
#pragma once

#include "enterprise/common/mek/view.h"

namespace Mek {

// Pass k hands the receiver every unit at depth k, in depth-first order: the root is depth
// 0, the items of an array and the values of a composite's properties are one deeper than
// it; traits are never visited. Every pass starts again from the root, and the walk ends
// after the first pass that finds no array or composite at its depth.
// A true from the receiver for the root or for a property's value ends the whole walk; for
// an array item it ends only the rest of that array.
void WalkUnitByLayers(const View::Unit& root, ItemProcessor<const View::Unit>& receiver);

}  // namespace Mek
