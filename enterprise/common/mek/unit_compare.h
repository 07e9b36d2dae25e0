// The three-way order of units: value first, then traits.
#pragma once

#include <cstdint>

#include "enterprise/common/mek/view.h"

// Results are -1 (the left unit orders first), 0 or 1. Values of different kinds order by
// kind code alone (a dword 5 before a qword 3); a unit that visits no kind orders after
// every kind. Doubles order totally: NaN after every number and equal to NaN, 0.0 equal
// to -0.0. Arrays, composites and trait sets order by their size first, fewer first; that
// keeps the order a strict weak order, which sorted trait sets need. Apart from NaN and
// units that visit no kind, Compare answers 0 exactly for units that AreUnitsEqual. Trait
// sets must hand out their traits by name, as every set of the model and of the host does.
// Nothing here throws of its own. The walks recurse once per level, protected like equality
// by the depth check at the entries that take units in (nesting_limit.h). Each call is a
// comparison of its own, also when a unit's accessor or a trait set's insertion makes it
// while another comparison runs (trait_value_memo.h).
namespace Mek::Util {

std::int32_t Compare(const View::Unit& left, const View::Unit& right);
// Compare(left, right) == -1.
bool Less(const View::Unit& left, const View::Unit& right);

// The parts of the order.
std::int32_t CompareValues(const View::Unit& left, const View::Unit& right);
// Fewer distinct traits first (equal traits of one name count once); between as many, the
// least trait by name and then value that only one side carries puts its side first.
std::int32_t CompareTraits(const View::Unit& left, const View::Unit& right);
// Fewer items first, then the first pair of items that differ.
std::int32_t CompareArrayValues(const View::ArrayValue& left, const View::ArrayValue& right);
// Fewer properties first; between as many, the least name that only one side has puts its
// side first; between the same names, the first differing value in name order decides.
std::int32_t CompareCompositeValues(const View::CompositeValue& left,
                                    const View::CompositeValue& right);

}  // namespace Mek::Util
