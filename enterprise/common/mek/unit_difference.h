// The difference of an old and a new unit: the unit that records what changed, for the host.
#pragma once

#include <cstdint>
#include <memory>

#include "enterprise/common/mek/unit_factory.h"

// A difference is a unit tree built only where the two units differ; the host applies it
// to its own copy of the old unit. Its shape, bottom up:
//  - a changed value, or a value of another kind, is a unit of the new kind with the new
//    value (containers as deep copies of the new items or properties);
//  - two arrays that are not equal give a copy of the new array marked "FullElementCopy" and
//    "FixedTraitedFullCopy" that carries all the new array's traits;
//  - two composites give a composite part: one property per differing name, holding the
//    difference of the two values, a copy of the new value marked "Added", or a nil value
//    marked "Removed";
//  - every trait that only one side has (same name and equal value count as the same trait)
//    becomes a trait entry under its name: a composite marked "FullDiff" whose
//    "PreviousValue" and "NewValue" hold the old and the new value, the missing side being
//    a nil unit marked "Added" or "Removed";
//  - equal values with trait entries give an empty composite marked "TraitsOnlyDiff".
// Every unit of a result is made through the caller's factory and shares nothing with the
// inputs, which are only read. Composite pairs more than kMaxNestingDepth levels below the two
// top units raise Mek::ModuleError kNestingTooDeepErrorCode; whatever a factory or a unit throws
// passes through, and nothing built is left behind.
namespace Mek::Util {

// Raised by MakePackedDiff for a new unit that carries a marker name of the format.
inline constexpr std::uint32_t kReservedDiffTraitErrorCode = 0xFA0022;

// Null when the units do not differ.
std::unique_ptr<Construction::Unit> MakeDiff(const View::Unit& oldUnit, const View::Unit& newUnit,
                                             const Construction::UnitFactory& factory);

// The difference marked "PackedDiff", or for equal units the empty difference so marked;
// never null. A new unit that carries, at any depth (its own traits, items, property values
// and trait values), a trait named like a marker of the format ("PackedDiff", "EmptyDiff",
// "TraitsOnlyDiff", "FullElementCopy", "FixedTraitedFullCopy", "FullDiff", "Added",
// "Removed") is refused with Mek::ModuleError kReservedDiffTraitErrorCode naming the trait,
// since the host would read it as part of the format.
std::unique_ptr<Construction::Unit> MakePackedDiff(const View::Unit& oldUnit,
                                                   const View::Unit& newUnit,
                                                   const Construction::UnitFactory& factory);

// A nil unit marked "EmptyDiff".
std::unique_ptr<Construction::Unit> MakeEmptyDiff(const Construction::UnitFactory& factory);

// The marked copy of the new array, or null when the arrays are equal item by item (values
// and traits).
std::unique_ptr<Construction::Unit> DiffArrayValues(const View::ArrayValue& oldArray,
                                                    const View::ArrayValue& newArray,
                                                    const Construction::UnitFactory& factory);

// The composite part, or null when no property name differs.
std::unique_ptr<Construction::Unit> DiffCompositeValues(const View::CompositeValue& oldComposite,
                                                        const View::CompositeValue& newComposite,
                                                        const Construction::UnitFactory& factory);

// The value step: the value part of the difference, without trait entries; null when the
// values are equal.
std::unique_ptr<Construction::Unit> DiffValues(const View::Unit& oldUnit, const View::Unit& newUnit,
                                               const Construction::UnitFactory& factory);

// The trait step: takes the value part over and gives the difference.
std::unique_ptr<Construction::Unit> DiffTraits(const View::Unit& oldUnit, const View::Unit& newUnit,
                                               const Construction::UnitFactory& factory,
                                               std::unique_ptr<Construction::Unit> valuePart);

}  // namespace Mek::Util
