// Deep copy of any unit, or of a bare value, into new units of any factory.
#pragma once

#include <memory>

#include "enterprise/common/mek/unit_factory.h"

namespace Mek::Util {

// The value with everything inside it, then the traits, at every level, depth first. The
// source is only read and may be any implementation; the copy depends on nothing but
// itself. Whatever a factory or the source throws passes through, leaving no partial copy.
// A unit that reports no value raises the type-mismatch error naming kind 17. The copy
// recurses once per level: a unit from outside reaches it only after the depth check of
// Mek::Detail::EnsureNestingWithinLimit (nesting_limit.h) at the entry that took it in.
std::unique_ptr<Construction::Unit> CopyUnit(const View::Unit& source,
                                             const Construction::UnitFactory& factory);
// The value with everything inside it, without the unit's own traits; a unit that reports
// no value raises the same error.
std::unique_ptr<Construction::Unit> CopyValue(const View::Unit& source,
                                              const Construction::UnitFactory& factory);

// For visitors that hold a value rather than a unit: the new unit gets no traits of its
// own (those of items and properties are copied).
std::unique_ptr<Construction::Unit> CopyArrayValue(const View::ArrayValue& source,
                                                   const Construction::UnitFactory& factory);
std::unique_ptr<Construction::Unit> CopyCompositeValue(const View::CompositeValue& source,
                                                       const Construction::UnitFactory& factory);
std::unique_ptr<Construction::Unit> CreateNilUnit(const View::NilValue& source,
                                                  const Construction::UnitFactory& factory);
std::unique_ptr<Construction::Unit> CreateNilUnit(const Construction::UnitFactory& factory);

}  // namespace Mek::Util
