// Random small units for the property tests of equality and order.
#pragma once

#include <cstdint>
#include <memory>

#include "enterprise/common/mek/unit_factory.h"

namespace Mek::Test {

// The unit of `seed`, built through `factory`: the same seed gives the same unit through
// every factory. Few names and few values of each kind make equal and nearly equal units
// common; composites, arrays and traits nest a few levels. Doubles are a few plain numbers;
// with `specialDoubles` also NaNs of several payloads and both signs, infinities and
// subnormals, which equality and order treat apart.
std::unique_ptr<Construction::Unit> RandomUnit(const Construction::UnitFactory& factory,
                                               std::uint32_t seed, bool specialDoubles = false);

}  // namespace Mek::Test
