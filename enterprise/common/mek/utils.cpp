// Free functions over units: traits, properties, kind tests and the composite guarantee.
#define COMMON_SOURCE_NAME "enterprise/common/mek/utils"

#include "enterprise/common/mek/utils.h"

#include <utility>

#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/item_resolver.h"
#include "enterprise/common/mek/model_error.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/null_visitor.h"
#include "enterprise/common/mek/single_kind_visitors.h"
#include "enterprise/common/mek/types_mismatch.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/value_type_index.h"

namespace Mek::Util {
namespace {

// The recorded lines of the error sites are fixed; their line tags follow from them.
constexpr std::uint32_t kTraitTwiceLine = 117;
constexpr std::uint32_t kMissingPropertyOfTraitLine = 341;
// Both CheckPropertyValidity overloads record this line, so a missing property reports the same
// place for const and mutable units.
constexpr std::uint32_t kInvalidPropertyLine = 660;
constexpr std::uint32_t kTraitMissingLine = 845;

// The unique-trait errors carry no "TraceLevel".
[[noreturn]] void ThrowUniqueTraitError(std::uint32_t code, Common::MessageKey key,
                                        const Name& name, const char* function,
                                        std::uint32_t line) {
  // Held in a local because Error is given a raw pointer into the text, which has to stay valid
  // while the error is built.
  const Common::String message = Mek::Detail::FormatMessage(key, {NameText(name)});
  throw ModuleError(Common::Error(code, message.c_str(), ERROR_LOCATION_AT(function, line)));
}

// Unlike the unique-trait errors, this one goes through ThrowTracedError. The caller passes the
// function name and line to record, so they need not match the place that really throws.
[[noreturn]] void ThrowPropertyMissing(const Name& name, const char* function, std::uint32_t line) {
  Mek::Detail::ThrowTracedError(kPropertyMissingErrorCode, Common::MessageKey::MekPropertyMissing,
                                {NameText(name)}, ERROR_LOCATION_AT(function, line));
}

// Answers whether the walk reaches any trait at all. HasTraits runs it over the whole set and
// HasTrait over one name; returning true asks the walk to stop, as one hit is enough.
class HasTraitProcessor final : public ItemProcessor<const View::Trait> {
 public:
  bool Process(const View::Trait&) override { return found_ = true; }
  bool Found() const noexcept { return found_; }

 private:
  bool found_ = false;
};

// Looks for a trait whose value equals the borrowed one, which must outlive the processor.
class HasTraitWithValueProcessor final : public ItemProcessor<const View::Trait> {
 public:
  explicit HasTraitWithValueProcessor(const View::Unit& value) noexcept : value_(value) {}
  bool Process(const View::Trait& trait) override {
    // The result of each comparison overwrites the last, so the answer relies on the walk ending
    // at the first true. With values 5 and 7 and a search for 5, going on to 7 would turn the hit
    // back into false.
    return found_ = AreValuesEqual(trait.GetValue(), value_);
  }
  bool Found() const noexcept { return found_; }

 private:
  const View::Unit& value_;
  bool found_ = false;
};

// Remembers the first trait's value and throws when a second trait arrives. It has to be run over
// the traits of a single name, since it does not compare names itself.
class UniqueTraitProcessor final : public ItemProcessor<const View::Trait> {
 public:
  bool Process(const View::Trait& trait) override {
    if (value_) {
      ThrowUniqueTraitError(kTraitTwiceErrorCode, Common::MessageKey::MekTraitTwice,
                            trait.GetName(), "Process", kTraitTwiceLine);
    }
    // Only the address is kept; the value still belongs to the trait in the unit.
    value_ = &trait.GetValue();
    // False keeps the walk going. Stopping here would hide a second trait of the name, and the
    // duplicate error could not be raised.
    return false;
  }
  const View::Unit* Value() const noexcept { return value_; }

 private:
  const View::Unit* value_ = nullptr;
};

// Adds copies of the visited traits to the target for both CopyTraits and MergeTraits; the merge
// flag only switches on the test for an equal trait.
class SourceTraitsApplier final : public ItemProcessor<const View::Trait> {
 public:
  SourceTraitsApplier(Construction::Unit& target, bool merge,
                      const Construction::UnitFactory& factory) noexcept
      : target_(target), merge_(merge), factory_(factory) {}
  bool Process(const View::Trait& trait) override {
    // The target is asked again for each source trait, so traits added earlier in the same walk
    // count too. If the source has A = 5 twice and the target has no A, a merge adds one A, while
    // a plain copy adds both.
    if (merge_ && HasTraitWithValue(target_, trait.GetName(), trait.GetValue())) return false;
    // The source keeps its own trait: the value is deep-copied and the new trait made with the
    // same factory, so the target shares nothing with the source.
    AddTrait(target_, trait.GetName(), CopyUnit(trait.GetValue(), factory_), factory_);
    return false;
  }

 private:
  Construction::Unit& target_;
  const bool merge_;
  const Construction::UnitFactory& factory_;
};

template <typename Item>
using PropertyResolver = Mek::Detail::ItemResolver<Item>;

// The composite readers: every other kind throws the type mismatch.
class ConstCompositeReader final : public View::TypeMismatchThrowingVisitor {
 public:
  // The kind given to the base is the one expected. The name is held by reference, so the reader
  // must not outlive the call that made it.
  explicit ConstCompositeReader(const Name& name) noexcept
      : TypeMismatchThrowingVisitor(kComposite), name_(name) {}
  using TypeMismatchThrowingVisitor::Visit;
  void Visit(const View::CompositeValue& composite) override {
    // Null here means a composite without the property; a unit of the wrong kind never gets this
    // far, because its visit throws.
    property_ = FindProperty(composite, name_);
  }
  const View::Property* Get() const noexcept { return property_; }

 private:
  const Name& name_;
  const View::Property* property_ = nullptr;
};

// The mutable counterpart of ConstCompositeReader, returning a property the caller may change. The
// composite goes on owning it.
class CompositeReader final : public Construction::CompositeVisitor {
 public:
  explicit CompositeReader(const Name& name) noexcept : name_(name) {}
  using CompositeVisitor::Visit;
  void Visit(Construction::CompositeValue& composite) override {
    property_ = FindProperty(composite, name_);
  }
  Construction::Property* Get() const noexcept { return property_; }

 private:
  const Name& name_;
  Construction::Property* property_ = nullptr;
};

// Owns the property until a composite takes it. When the unit is of another kind the visit throws
// and the property is destroyed with the visitor. The visitor is good for one Accept, as the first
// visit empties it.
class AddPropertyVisitor final : public Construction::CompositeVisitor {
 public:
  explicit AddPropertyVisitor(std::unique_ptr<Construction::Property> property) noexcept
      : property_(std::move(property)) {}
  using CompositeVisitor::Visit;
  void Visit(Construction::CompositeValue& composite) override {
    composite.Set(std::move(property_));
  }

 private:
  std::unique_ptr<Construction::Property> property_;
};

class DeletePropertyByName final : public Construction::CompositeVisitor {
 public:
  explicit DeletePropertyByName(const Name& name) noexcept : name_(name) {}
  using CompositeVisitor::Visit;
  void Visit(Construction::CompositeValue& composite) override { composite.Remove(name_); }

 private:
  const Name& name_;
};

// Adds its trait to the value of the property it is handed.
class AddTraitToPropertyProcessor final : public ItemProcessor<Construction::Property> {
 public:
  explicit AddTraitToPropertyProcessor(std::unique_ptr<View::Trait> trait) noexcept
      : trait_(std::move(trait)) {}
  bool Process(Construction::Property& property) override {
    // The trait is moved out, so a processor can serve one property only; a second call would hand
    // over a null trait.
    property.GetValue().GetTraits().Add(std::move(trait_));
    // True ends the search after the one property that received the trait.
    return true;
  }

 private:
  std::unique_ptr<View::Trait> trait_;
};

void AddTraitToFoundProperty(Construction::CompositeValue& composite, const Name& property,
                             std::unique_ptr<View::Trait> trait) {
  AddTraitToPropertyProcessor processor(std::move(trait));
  if (!composite.Find(property, processor)) {
    ThrowPropertyMissing(property, "Visit", kMissingPropertyOfTraitLine);
  }
}

// Brings a whole unit to AddTraitToFoundProperty. It can fail in two ways: a kind other than
// composite throws the mismatch, and a composite without the property throws property missing.
class AddTraitToPropertyVisitor final : public Construction::CompositeVisitor {
 public:
  AddTraitToPropertyVisitor(const Name& property, std::unique_ptr<View::Trait> trait) noexcept
      : property_(property), trait_(std::move(trait)) {}
  using CompositeVisitor::Visit;
  void Visit(Construction::CompositeValue& composite) override {
    AddTraitToFoundProperty(composite, property_, std::move(trait_));
  }

 private:
  const Name& property_;
  std::unique_ptr<View::Trait> trait_;
};

std::unique_ptr<View::Trait> MakeNilTrait(const Name& name,
                                          const Construction::UnitFactory& factory) {
  return factory.CreateTrait(name, factory.CreateNil());
}

// Built on NullVisitor rather than CompositeVisitor, which is why ForEachProperty passes over
// other kinds quietly where the remaining property functions throw.
class UnitPropertyEnumerator final : public Construction::NullVisitor {
 public:
  explicit UnitPropertyEnumerator(ItemProcessor<Construction::Property>& processor) noexcept
      : processor_(processor) {}
  using NullVisitor::Visit;
  void Visit(Construction::CompositeValue& composite) override { composite.ForEach(processor_); }

 private:
  ItemProcessor<Construction::Property>& processor_;
};

const Construction::UnitFactory& InMemoryFactory() { return *GetInMemoryUnitFactory(); }

}  // namespace

bool HasTraits(const View::Unit& unit) {
  HasTraitProcessor processor;
  unit.GetTraits().ForEach(processor);
  return processor.Found();
}

bool HasTrait(const View::Unit& unit, const Name& name) {
  HasTraitProcessor processor;
  unit.GetTraits().ForEachNamed(name, processor);
  return processor.Found();
}

bool HasTraitWithValue(const View::Unit& unit, const Name& name, const View::Unit& value) {
  HasTraitWithValueProcessor processor(value);
  unit.GetTraits().ForEachNamed(name, processor);
  return processor.Found();
}

// The returned reference points into the unit and is good only while that trait stays there. No
// trait of the name gives 0xFA001D, one gives its value, and two give 0xFA001C, thrown from inside
// the walk before the null test is reached.
const View::Unit& GetUniqueTraitByName(const View::Unit& unit, const Name& name) {
  UniqueTraitProcessor processor;
  unit.GetTraits().ForEachNamed(name, processor);
  if (!processor.Value()) {
    ThrowUniqueTraitError(kTraitMissingErrorCode, Common::MessageKey::MekTraitMissing, name,
                          "GetUniqueTraitByName", kTraitMissingLine);
  }
  return *processor.Value();
}

// Does not look for a trait of the same name first; callers that want no repeats must test for
// them, as MergeTraits does.
void AddTrait(Construction::Unit& unit, const Name& name, std::unique_ptr<Construction::Unit> value,
              const Construction::UnitFactory& factory) {
  unit.GetTraits().Add(factory.CreateTrait(name, std::move(value)));
}

void AddNilTrait(Construction::Unit& unit, const Name& name,
                 const Construction::UnitFactory& factory) {
  AddTrait(unit, name, factory.CreateNil(), factory);
}

void AddNilTrait(Construction::Unit& unit, const Name& name) {
  AddNilTrait(unit, name, InMemoryFactory());
}

void AddTraitToProperty(Construction::Unit& composite, const Name& property, const Name& trait,
                        const Construction::UnitFactory& factory) {
  // The nil trait is made before the unit's kind or the property is checked, so a failing call has
  // already used the factory, but the unit is left unchanged.
  AddTraitToPropertyVisitor visitor(property, MakeNilTrait(trait, factory));
  composite.Accept(visitor);
}

void AddTraitToProperty(Construction::CompositeValue& composite, const Name& property,
                        const Name& trait, const Construction::UnitFactory& factory) {
  AddTraitToFoundProperty(composite, property, MakeNilTrait(trait, factory));
}

void AddTraitToProperty(Construction::Unit& composite, const Name& property, const Name& trait) {
  AddTraitToProperty(composite, property, trait, InMemoryFactory());
}

void AddTraitToProperty(Construction::CompositeValue& composite, const Name& property,
                        const Name& trait) {
  AddTraitToProperty(composite, property, trait, InMemoryFactory());
}

void AddNilTrait(Construction::CompositeValue& composite, const Name& property, const Name& trait,
                 const Construction::UnitFactory& factory) {
  AddTraitToProperty(composite, property, trait, factory);
}

void AddNilTrait(Construction::CompositeValue& composite, const Name& property, const Name& trait) {
  AddTraitToProperty(composite, property, trait, InMemoryFactory());
}

void RemoveTrait(Construction::Unit& unit, const Name& name) { unit.GetTraits().Remove(name); }

void CopyTraits(const View::Unit& source, Construction::Unit& target,
                const Construction::UnitFactory& factory) {
  SourceTraitsApplier applier(target, false, factory);
  source.GetTraits().ForEach(applier);
}

void MergeTraits(const View::Unit& source, Construction::Unit& target,
                 const Construction::UnitFactory& factory) {
  SourceTraitsApplier applier(target, true, factory);
  source.GetTraits().ForEach(applier);
}

const View::Property* FindProperty(const View::CompositeValue& composite, const Name& name) {
  PropertyResolver<const View::Property> resolver;
  // The result of Find is not needed, because the resolver stays null when no property matches.
  composite.Find(name, resolver);
  return resolver.Get();
}

Construction::Property* FindProperty(Construction::CompositeValue& composite, const Name& name) {
  PropertyResolver<Construction::Property> resolver;
  composite.Find(name, resolver);
  return resolver.Get();
}

// Two kinds of failure stay apart: a composite lacking the name returns null, while a unit that is
// no composite throws.
const View::Property* FindProperty(const View::Unit& unit, const Name& name) {
  ConstCompositeReader reader(name);
  unit.Accept(reader);
  return reader.Get();
}

Construction::Property* FindProperty(Construction::Unit& unit, const Name& name) {
  CompositeReader reader(name);
  unit.Accept(reader);
  return reader.Get();
}

// False is only ever said of a composite. Any other kind throws from FindProperty, so test
// IsComposite first when the kind is unknown.
bool HasProperty(const View::Unit& unit, const Name& name) {
  return FindProperty(unit, name) != nullptr;
}

const View::Property& CheckPropertyValidity(const View::Property* property, const Name& name) {
  if (!property) ThrowPropertyMissing(name, "CheckPropertyValidity", kInvalidPropertyLine);
  return *property;
}

Construction::Property& CheckPropertyValidity(Construction::Property* property, const Name& name) {
  if (!property) ThrowPropertyMissing(name, "CheckPropertyValidity", kInvalidPropertyLine);
  return *property;
}

// The kind is checked before the name: a nil unit gives 0xFA000A, and an empty composite gives
// 0xFA000D with the name asked for.
const View::Property& GetExistingProperty(const View::Unit& unit, const Name& name) {
  return CheckPropertyValidity(FindProperty(unit, name), name);
}

Construction::Property& GetExistingProperty(Construction::Unit& unit, const Name& name) {
  return CheckPropertyValidity(FindProperty(unit, name), name);
}

void ForEachProperty(Construction::Unit& unit, ItemProcessor<Construction::Property>& processor) {
  UnitPropertyEnumerator enumerator(processor);
  unit.Accept(enumerator);
}

void AddProperty(Construction::Unit& composite, std::unique_ptr<Construction::Property> property) {
  AddPropertyVisitor visitor(std::move(property));
  composite.Accept(visitor);
}

// The property is built before the unit's kind is known; for a unit that is no composite it is
// destroyed again and the unit stays as it was.
void AddProperty(Construction::Unit& composite, const Name& name,
                 std::unique_ptr<Construction::Unit> value,
                 const Construction::UnitFactory& factory) {
  AddProperty(composite, factory.CreateProperty(name, std::move(value)));
}

void AddProperty(Construction::Unit& composite, const Name& name, const View::Unit& value,
                 const Construction::UnitFactory& factory) {
  // The copy is finished before the composite changes, so the value may even lie inside the
  // property about to be replaced.
  AddProperty(composite, name, CopyUnit(value, factory), factory);
}

// Needs no visitor and has no wrong-kind error, since the caller already holds the composite
// interface.
void AddProperty(Construction::CompositeValue& composite, const Name& name,
                 std::unique_ptr<Construction::Unit> value,
                 const Construction::UnitFactory& factory) {
  composite.Set(factory.CreateProperty(name, std::move(value)));
}

void AddNilProperty(Construction::CompositeValue& composite, const Name& name,
                    const Construction::UnitFactory& factory) {
  AddProperty(composite, name, factory.CreateNil(), factory);
}

void DeleteProperty(Construction::Unit& composite, const Name& name) {
  DeletePropertyByName visitor(name);
  composite.Accept(visitor);
}

// Compares kinds, not contents: two arrays of different length match. Two units that report no
// value match as well, both being 17.
bool HaveSameValueKind(const View::Unit& left, const View::Unit& right) {
  return GetValueTypeIndex(left) == GetValueTypeIndex(right);
}

bool IsArray(const View::Unit& unit) { return GetValueTypeIndex(unit) == kArray; }

bool IsComposite(const View::Unit& unit) { return GetValueTypeIndex(unit) == kComposite; }

bool IsSearchableArray(const View::Unit& unit) {
  // The kind is tested first, so a composite carrying the trait is still not searchable and its
  // traits are not looked at.
  return IsArray(unit) && HasTrait(unit, "Searchable");
}

std::unique_ptr<Construction::Unit> EnsureComposite(const View::Unit* unit,
                                                    const Construction::UnitFactory& factory) {
  if (!unit) return factory.CreateComposite();
  const ValueKind kind = GetValueTypeIndex(*unit);
  // Tested before copying, so a large unit of the wrong kind costs no deep copy. A unit without a
  // value has kind 17 and is refused too; only a null pointer yields a new composite.
  if (kind != kComposite) Detail::ThrowTypeMismatchError(kComposite, kind);
  return CopyUnit(*unit, factory);
}

std::unique_ptr<Construction::Unit> EnsureComposite(std::unique_ptr<Construction::Unit> unit,
                                                    const Construction::UnitFactory& factory) {
  if (!unit) return factory.CreateComposite();
  const ValueKind kind = GetValueTypeIndex(*unit);
  if (kind != kComposite) Detail::ThrowTypeMismatchError(kComposite, kind);
  // The very same object goes back, neither copied nor remade, so it need not come from the given
  // factory. On a mismatch the unit is destroyed as the error leaves.
  return unit;
}

}  // namespace Mek::Util
