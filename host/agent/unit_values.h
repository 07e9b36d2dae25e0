// Host side: what the store reads of any unit (kind, traits, properties) and its equality.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/common/string.h"
#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/unit_factory.h"

namespace HostAgent::Units {

using UnitPtr = std::unique_ptr<Mek::Construction::Unit>;

// The kind code of the unit's value (Mek::ValueKind), kNoValue for a unit that visits none.
std::uint32_t KindOf(const Mek::View::Unit& unit);

// A trait of that name whose value is nil.
bool HasMarker(const Mek::View::Unit& unit, const Mek::Name& name);
// The first trait of that name, or null.
const Mek::View::Trait* FindTrait(const Mek::View::Unit& unit, const Mek::Name& name);
// The value of the composite's property of that name; null when the unit is no composite
// or lacks the property.
const Mek::View::Unit* FindProperty(const Mek::View::Unit& unit, const Mek::Name& name);
std::optional<Common::String> StringOf(const Mek::View::Unit& unit);
std::optional<std::uint32_t> DwordOf(const Mek::View::Unit& unit);

// Borrowed parts in their container's order; empty for a unit of another kind.
std::vector<const Mek::View::Property*> PropertiesOf(const Mek::View::Unit& unit);
std::vector<const Mek::View::Unit*> ItemsOf(const Mek::View::Unit& unit);
std::vector<const Mek::View::Trait*> TraitsOf(const Mek::View::Unit& unit);
std::vector<const Mek::View::Trait*> TraitsOf(const Mek::View::Unit& unit, const Mek::Name& name);

const Mek::View::CompositeValue* CompositeOf(const Mek::View::Unit& unit);
const Mek::View::ArrayValue* ArrayOf(const Mek::View::Unit& unit);
Mek::Construction::CompositeValue* CompositeOf(Mek::Construction::Unit& unit);

// Same kind and equal values, items and properties at every level; with `withTraits` also
// the same traits at every level, each trait having a partner of its name with an equal
// value on the other side. Doubles compare as IEEE numbers.
bool AreEqual(const Mek::View::Unit& left, const Mek::View::Unit& right, bool withTraits);

// A text of the unit's kinds and values without any traits: units equal without traits give
// the same text, so unequal texts rule equality out cheaply (equal texts still need
// AreEqual, which tells NaNs apart).
std::string ValueDigest(const Mek::View::Unit& unit);

// A deep copy in the host's units without the unit's own traits (those inside stay).
UnitPtr CopyWithoutTraits(const Mek::View::Unit& unit);
// Adds deep copies of every trait of `from` to `to`.
void CopyTraits(const Mek::View::Unit& from, Mek::Construction::Unit& to);

}  // namespace HostAgent::Units
