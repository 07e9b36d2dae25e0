// Free functions over units: traits, properties, kind tests and the composite guarantee.
#pragma once

#include <cstdint>
#include <memory>

#include "enterprise/common/mek/unit_factory.h"

// Lookups report absence with null or false. What needs a composite, an existing property
// or a unique trait throws: 0xFA000A wrong kind, 0xFA000D property missing, 0xFA001C trait
// twice, 0xFA001D trait missing. Owned parts handed to a function that throws are destroyed.
// The overloads without a factory make their units with the in-memory factory.
namespace Mek::Util {

inline constexpr std::uint32_t kPropertyMissingErrorCode = 0xFA000D;
inline constexpr std::uint32_t kTraitTwiceErrorCode = 0xFA001C;
inline constexpr std::uint32_t kTraitMissingErrorCode = 0xFA001D;

// Trait queries.
bool HasTraits(const View::Unit& unit);
// Whatever the trait's value.
bool HasTrait(const View::Unit& unit, const Name& name);
// Values only: the traits of the two values are not compared.
bool HasTraitWithValue(const View::Unit& unit, const Name& name, const View::Unit& value);
// The value of the only trait of that name.
const View::Unit& GetUniqueTraitByName(const View::Unit& unit, const Name& name);

// Trait changes.
void AddTrait(Construction::Unit& unit, const Name& name, std::unique_ptr<Construction::Unit> value,
              const Construction::UnitFactory& factory);
// A trait whose value is a new nil unit: a marker.
void AddNilTrait(Construction::Unit& unit, const Name& name,
                 const Construction::UnitFactory& factory);
void AddNilTrait(Construction::Unit& unit, const Name& name);
// A nil-valued trait on the value of the named property of a composite.
void AddTraitToProperty(Construction::Unit& composite, const Name& property, const Name& trait,
                        const Construction::UnitFactory& factory);
void AddTraitToProperty(Construction::CompositeValue& composite, const Name& property,
                        const Name& trait, const Construction::UnitFactory& factory);
void AddTraitToProperty(Construction::Unit& composite, const Name& property, const Name& trait);
void AddTraitToProperty(Construction::CompositeValue& composite, const Name& property,
                        const Name& trait);
// The same as AddTraitToProperty on a composite value.
void AddNilTrait(Construction::CompositeValue& composite, const Name& property, const Name& trait,
                 const Construction::UnitFactory& factory);
void AddNilTrait(Construction::CompositeValue& composite, const Name& property, const Name& trait);
// Removing a name the unit does not carry is no error.
void RemoveTrait(Construction::Unit& unit, const Name& name);
// Adds a deep copy of every source trait to the target.
void CopyTraits(const View::Unit& source, Construction::Unit& target,
                const Construction::UnitFactory& factory);
// As CopyTraits, skipping a source trait when the target (as it grows) already has one of
// that name with an equal value.
void MergeTraits(const View::Unit& source, Construction::Unit& target,
                 const Construction::UnitFactory& factory);

// Property lookup; the unit overloads throw 0xFA000A for a unit that is not a composite.
const View::Property* FindProperty(const View::CompositeValue& composite, const Name& name);
Construction::Property* FindProperty(Construction::CompositeValue& composite, const Name& name);
const View::Property* FindProperty(const View::Unit& unit, const Name& name);
Construction::Property* FindProperty(Construction::Unit& unit, const Name& name);
bool HasProperty(const View::Unit& unit, const Name& name);
// The property, or 0xFA000D naming it when the pointer is null.
const View::Property& CheckPropertyValidity(const View::Property* property, const Name& name);
Construction::Property& CheckPropertyValidity(Construction::Property* property, const Name& name);
const View::Property& GetExistingProperty(const View::Unit& unit, const Name& name);
Construction::Property& GetExistingProperty(Construction::Unit& unit, const Name& name);
// Hands each property of a composite to the processor; any other kind is skipped.
void ForEachProperty(Construction::Unit& unit, ItemProcessor<Construction::Property>& processor);

// Property changes; a property of the same name is replaced.
void AddProperty(Construction::Unit& composite, std::unique_ptr<Construction::Property> property);
void AddProperty(Construction::Unit& composite, const Name& name,
                 std::unique_ptr<Construction::Unit> value,
                 const Construction::UnitFactory& factory);
// Adds a deep copy of the value.
void AddProperty(Construction::Unit& composite, const Name& name, const View::Unit& value,
                 const Construction::UnitFactory& factory);
void AddProperty(Construction::CompositeValue& composite, const Name& name,
                 std::unique_ptr<Construction::Unit> value,
                 const Construction::UnitFactory& factory);
void AddNilProperty(Construction::CompositeValue& composite, const Name& name,
                    const Construction::UnitFactory& factory);
// Deleting a missing property is no error.
void DeleteProperty(Construction::Unit& composite, const Name& name);

// Kind tests; a unit that reports no value has kind 17.
bool HaveSameValueKind(const View::Unit& left, const View::Unit& right);
bool IsArray(const View::Unit& unit);
bool IsComposite(const View::Unit& unit);
// An array that carries a trait "Searchable" of any value.
bool IsSearchableArray(const View::Unit& unit);

// An owned composite: a new empty one for no unit, a deep copy of a composite; any other
// kind throws 0xFA000A.
std::unique_ptr<Construction::Unit> EnsureComposite(const View::Unit* unit,
                                                    const Construction::UnitFactory& factory);
// The same for an owned unit, which is handed back when it is a composite.
std::unique_ptr<Construction::Unit> EnsureComposite(std::unique_ptr<Construction::Unit> unit,
                                                    const Construction::UnitFactory& factory);

}  // namespace Mek::Util
