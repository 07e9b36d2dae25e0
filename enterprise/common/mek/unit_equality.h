// Deep equality of units: values, items, properties and traits at every level.
#pragma once

#include "enterprise/common/mek/view.h"

// Equality is not a three-way comparison that gives 0: it checks traits before values,
// orders nothing, and units of different kinds are simply unequal. A unit that visits no
// kind equals no other unit. Nothing here throws of its own. The walks recurse once per
// level: units from outside reach them only after the depth check of
// Mek::Detail::EnsureNestingWithinLimit (nesting_limit.h) at the entry that took them in.
// Each call is a comparison of its own, also when a unit's accessor makes it while another
// comparison runs (trait_value_memo.h).
namespace Mek::Util {

// The same object, or traits included both ways and equal values.
bool AreUnitsEqual(const View::Unit& left, const View::Unit& right);
// Same kind and equal values; the two units' own traits are not looked at, traits inside
// arrays and composites are. Doubles by IEEE equality: NaN equals nothing, 0.0 == -0.0.
bool AreValuesEqual(const View::Unit& left, const View::Unit& right);
// Every trait of `first` has a trait of its name with an equal value on `second`;
// multiplicity does not count.
bool AreTraitsIncluded(const View::Unit& first, const View::Unit& second);
bool AreArraysEqual(const View::ArrayValue& left, const View::ArrayValue& right);
bool AreCompositesEqual(const View::CompositeValue& left, const View::CompositeValue& right);

namespace Detail {

// The steps of a comparison that is running: they share its trait-value memo
// (trait_value_memo.h).

// AreUnitsEqual of two trait values, each pair compared once within the comparison.
bool AreTraitValuesEqual(const View::Unit& left, const View::Unit& right);

// The first trait of `traits` named like `trait` whose value equals its value, or null.
const View::Trait* FindEqualTrait(const View::Traits& traits, const View::Trait& trait);

// True when both sets are in-memory ones holding traits of the same names with equal values
// at the same positions (also when both are empty). Then every trait of either side has an
// equal partner on the other, so both inclusions hold and the order finds nothing
// one-sided and no pair that differs. False says nothing.
bool HoldSameTraits(const View::Traits& left, const View::Traits& right);

}  // namespace Detail
}  // namespace Mek::Util
