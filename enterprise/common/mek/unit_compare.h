// The three-way order of units: value first, then traits.
#pragma once

#include <cstdint>

#include "enterprise/common/mek/view.h"

// Results are -1 (the left unit orders first), 0 or 1. Values of different kinds order by
// kind code alone (a dword 5 before a qword 3); a unit that visits no kind orders after
// every kind. Doubles order totally: NaN after every number and equal to NaN, 0.0 equal
// to -0.0. Nothing here throws of its own.
namespace Mek::Util {

std::int32_t Compare(const View::Unit& left, const View::Unit& right);
// Compare(left, right) == -1; a strict weak order.
bool Less(const View::Unit& left, const View::Unit& right);

// The parts of the order.
std::int32_t CompareValues(const View::Unit& left, const View::Unit& right);
std::int32_t CompareTraits(const View::Unit& left, const View::Unit& right);
// Fewer items first, then the first pair of items that differ.
std::int32_t CompareArrayValues(const View::ArrayValue& left, const View::ArrayValue& right);
// A composite with a property the other lacks orders after it; when both have such
// properties the side whose first one-sided name sorts first orders first; otherwise the
// first differing value in the left composite's order decides.
std::int32_t CompareCompositeValues(const View::CompositeValue& left,
                                    const View::CompositeValue& right);

}  // namespace Mek::Util
