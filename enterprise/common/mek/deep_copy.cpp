// Deep copy of units into any factory.
#include "enterprise/common/mek/deep_copy.h"

#include <utility>

#include "enterprise/common/mek/array_value_holder.h"
#include "enterprise/common/mek/composite_value_holder.h"
#include "enterprise/common/mek/held_units.h"
#include "enterprise/common/mek/in_memory_identity.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/object.h"
#include "enterprise/common/mek/property_holder.h"
#include "enterprise/common/mek/single_kind_visitors.h"
#include "enterprise/common/mek/traits_holder.h"
#include "enterprise/common/mek/types_mismatch.h"
#include "enterprise/common/mek/unit_visitor_adaptor.h"
#include "enterprise/common/mek/value_type_index.h"

namespace Mek::Util {
namespace {

using Construction::InMemoryUnitFactory;
using Construction::UnitFactory;
using UnitPtr = std::unique_ptr<Construction::Unit>;

// Copies into the in-memory factory take their own road: its class is final and its units
// are made here as it makes them, so that no step goes through a factory or a container
// interface, and in-memory sources are read directly. That is most of the cost of copying
// a small record. The fitters below serve both roads.
UnitPtr CopyUnitOn(const View::Unit& source, const InMemoryUnitFactory& factory);
UnitPtr CopyArrayOn(const View::ArrayValue& source, const InMemoryUnitFactory& factory);
UnitPtr CopyCompositeOn(const View::CompositeValue& source, const InMemoryUnitFactory& factory);
UnitPtr CopyUnitOn(const View::Unit& source, const UnitFactory& factory);
UnitPtr CopyValueOn(const View::Unit& source, const UnitFactory& factory);
UnitPtr CopyArrayOn(const View::ArrayValue& source, const UnitFactory& factory);
UnitPtr CopyCompositeOn(const View::CompositeValue& source, const UnitFactory& factory);

// Makes the new unit for the visited value; nothing when the source visits no kind.
class UnitValueCopier {
 public:
  explicit UnitValueCopier(const UnitFactory& factory) noexcept : factory_(factory) {}

  void operator()(const View::NilValue& value) { copy_ = CreateNilUnit(value, factory_); }
  void operator()(const View::ScalarValue<bool>& value) {
    copy_ = factory_.CreateBoolean(value.Get());
  }
  void operator()(const View::ScalarValue<std::uint8_t>& value) {
    copy_ = factory_.CreateByte(value.Get());
  }
  void operator()(const View::ScalarValue<std::int8_t>& value) {
    copy_ = factory_.CreateSByte(value.Get());
  }
  void operator()(const View::ScalarValue<std::uint16_t>& value) {
    copy_ = factory_.CreateWord(value.Get());
  }
  void operator()(const View::ScalarValue<std::int16_t>& value) {
    copy_ = factory_.CreateSWord(value.Get());
  }
  void operator()(const View::ScalarValue<std::uint32_t>& value) {
    copy_ = factory_.CreateDword(value.Get());
  }
  void operator()(const View::ScalarValue<std::int32_t>& value) {
    copy_ = factory_.CreateSDword(value.Get());
  }
  void operator()(const View::ScalarValue<std::uint64_t>& value) {
    copy_ = factory_.CreateQword(value.Get());
  }
  void operator()(const View::ScalarValue<std::int64_t>& value) {
    copy_ = factory_.CreateSQword(value.Get());
  }
  void operator()(const View::ScalarValue<double>& value) {
    copy_ = factory_.CreateDouble(value.Get());
  }
  void operator()(const View::ComplexValue<Blob>& value) {
    copy_ = factory_.CreateBlob(value.Get());
  }
  void operator()(const View::ComplexValue<Common::Guid>& value) {
    copy_ = factory_.CreateGuid(value.Get());
  }
  void operator()(const View::ComplexValue<Common::String>& value) {
    copy_ = factory_.CreateString(value.Get());
  }
  void operator()(const View::ComplexValue<Common::Error>& value) {
    copy_ = factory_.CreateError(value.Get());
  }
  void operator()(const View::ArrayValue& value) { copy_ = CopyArrayOn(value, factory_); }
  void operator()(const View::CompositeValue& value) { copy_ = CopyCompositeOn(value, factory_); }

  UnitPtr Take() noexcept { return std::move(copy_); }

 private:
  const UnitFactory& factory_;
  UnitPtr copy_;
};

// Copies each source trait into the target's trait set, which keeps its own order.
template <typename Factory>
class TraitsFitter final : public ItemProcessor<const View::Trait> {
 public:
  TraitsFitter(const Factory& factory, Construction::Traits& target) noexcept
      : factory_(factory), target_(target) {}

  bool Process(const View::Trait& trait) override {
    target_.Add(factory_.CreateTrait(trait.GetName(), CopyUnitOn(trait.GetValue(), factory_)));
    return false;
  }

 private:
  const Factory& factory_;
  Construction::Traits& target_;
};

template <typename Factory>
class ArrayValueFitter final : public ItemProcessor<const View::Unit> {
 public:
  ArrayValueFitter(const Factory& factory, Construction::ArrayValue& target) noexcept
      : factory_(factory), target_(target) {}

  bool Process(const View::Unit& item) override {
    target_.PushBack(CopyUnitOn(item, factory_));
    return false;
  }

 private:
  const Factory& factory_;
  Construction::ArrayValue& target_;
};

template <typename Factory>
class CompositeValueFitter final : public ItemProcessor<const View::Property> {
 public:
  CompositeValueFitter(const Factory& factory, Construction::CompositeValue& target) noexcept
      : factory_(factory), target_(target) {}

  bool Process(const View::Property& property) override {
    target_.Set(
        factory_.CreateProperty(property.GetName(), CopyUnitOn(property.GetValue(), factory_)));
    return false;
  }

 private:
  const Factory& factory_;
  Construction::CompositeValue& target_;
};

// Reach the value inside a unit that the factory just made; a unit of another kind raises
// the type-mismatch error.
class ArrayValueAccessor final : public Construction::ArrayVisitor {
 public:
  using ArrayVisitor::Visit;
  void Visit(Construction::ArrayValue& value) override { value_ = &value; }
  Construction::ArrayValue& Get() const noexcept { return *value_; }

 private:
  Construction::ArrayValue* value_ = nullptr;
};

class CompositeValueAccessor final : public Construction::CompositeVisitor {
 public:
  using CompositeVisitor::Visit;
  void Visit(Construction::CompositeValue& value) override { value_ = &value; }
  Construction::CompositeValue& Get() const noexcept { return *value_; }

 private:
  Construction::CompositeValue* value_ = nullptr;
};

// Makes the in-memory unit of the visited value as the in-memory factory makes it, and
// learns on the way whether the source, when it is an in-memory unit, carries no trait.
class InMemoryValueCopier {
 public:
  InMemoryValueCopier(const View::Unit& source, const InMemoryUnitFactory& factory) noexcept
      : source_(source), factory_(factory) {}

  template <typename Value>
  void operator()(const Value& value) {
    using Holder = typename Mek::Detail::HolderOfValue<Value>::Type;
    constexpr ValueKind kind = kKindOfValue<Value>;
    // An in-memory unit visits its own value: read through the final class, its value and
    // traits need no virtual call.
    const auto* object = Mek::Detail::AsInMemory<Object<Holder>>(source_);
    if (object) traitless_ = object->GetHeldTraits().IsEmpty();
    if constexpr (kind == kNil) {
      copy_ = std::make_unique<Object<Holder>>();
    } else if constexpr (kind == kError) {
      copy_ = factory_.CreateError(value.Get());
    } else if constexpr (kind == kArray) {
      copy_ = CopyArrayOn(value, factory_);
    } else if constexpr (kind == kComposite) {
      copy_ = CopyCompositeOn(value, factory_);
    } else if (object) {
      copy_ = std::make_unique<Object<Holder>>(object->GetHeldValue().Get());
    } else {
      copy_ = std::make_unique<Object<Holder>>(value.Get());
    }
  }

  UnitPtr Take() noexcept { return std::move(copy_); }
  bool IsTraitless() const noexcept { return traitless_; }

 private:
  const View::Unit& source_;
  const InMemoryUnitFactory& factory_;
  UnitPtr copy_;
  bool traitless_ = false;
};

UnitPtr CopyValueOn(const View::Unit& source, const InMemoryUnitFactory& factory, bool& traitless) {
  InMemoryValueCopier copier(source, factory);
  View::Detail::UnitVisitorAdaptor<InMemoryValueCopier> reader(copier);
  source.Accept(reader);
  UnitPtr copy = copier.Take();
  if (!copy) Detail::ThrowTypeMismatchError(kNil, kNoValue);
  traitless = copier.IsTraitless();
  return copy;
}

UnitPtr CopyValueOn(const View::Unit& source, const InMemoryUnitFactory& factory) {
  bool traitless = false;
  return CopyValueOn(source, factory, traitless);
}

UnitPtr CopyUnitOn(const View::Unit& source, const InMemoryUnitFactory& factory) {
  bool traitless = false;
  UnitPtr copy = CopyValueOn(source, factory, traitless);
  if (!traitless) {
    TraitsFitter<InMemoryUnitFactory> traits(factory, copy->GetTraits());
    source.GetTraits().ForEach(traits);
  }
  return copy;
}

UnitPtr CopyArrayOn(const View::ArrayValue& source, const InMemoryUnitFactory& factory) {
  auto copy = std::make_unique<Object<ArrayValueHolder>>();
  ArrayValueHolder& target = copy->GetHeldValue();
  if (const auto* held = Mek::Detail::AsInMemory<ArrayValueHolder>(source)) {
    for (const UnitPtr& item : held->GetItems()) target.PushBack(CopyUnitOn(*item, factory));
  } else {
    ArrayValueFitter<InMemoryUnitFactory> items(factory, target);
    source.ForEach(items);
  }
  return copy;
}

UnitPtr CopyCompositeOn(const View::CompositeValue& source, const InMemoryUnitFactory& factory) {
  auto copy = std::make_unique<Object<CompositeValueHolder>>();
  CompositeValueHolder& target = copy->GetHeldValue();
  const auto* held = Mek::Detail::AsInMemory<CompositeValueHolder>(source);
  if (!held) {
    CompositeValueFitter<InMemoryUnitFactory> properties(factory, target);
    source.ForEach(properties);
    return copy;
  }
  target.Reserve(held->GetEntries().size());
  for (const CompositeValueHolder::Entry& entry : held->GetEntries()) {
    // An entry with its value beside it holds an in-memory property, whose name never
    // changes: the entry's key serves the copy. Any other property is asked for its name.
    if (entry.value) {
      const auto& property = static_cast<const PropertyHolder&>(*entry.property);
      target.SetCopy(entry.name, std::make_unique<PropertyHolder>(
                                     property.GetName(), CopyUnitOn(*entry.value, factory)));
    } else {
      const View::Property& property = *entry.property;
      target.Set(std::make_unique<PropertyHolder>(property.GetName(),
                                                  CopyUnitOn(property.GetValue(), factory)));
    }
  }
  return copy;
}

// The copy through any other factory.
UnitPtr CopyUnitOn(const View::Unit& source, const UnitFactory& factory) {
  UnitPtr copy = CopyValueOn(source, factory);
  TraitsFitter traits(factory, copy->GetTraits());
  source.GetTraits().ForEach(traits);
  return copy;
}

UnitPtr CopyValueOn(const View::Unit& source, const UnitFactory& factory) {
  UnitValueCopier copier(factory);
  View::Detail::UnitVisitorAdaptor<UnitValueCopier> reader(copier);
  source.Accept(reader);
  UnitPtr copy = copier.Take();
  if (!copy) Detail::ThrowTypeMismatchError(kNil, kNoValue);
  return copy;
}

UnitPtr CopyArrayOn(const View::ArrayValue& source, const UnitFactory& factory) {
  UnitPtr copy = factory.CreateArray();
  ArrayValueAccessor accessor;
  copy->Accept(accessor);
  ArrayValueFitter items(factory, accessor.Get());
  source.ForEach(items);
  return copy;
}

UnitPtr CopyCompositeOn(const View::CompositeValue& source, const UnitFactory& factory) {
  UnitPtr copy = factory.CreateComposite();
  CompositeValueAccessor accessor;
  copy->Accept(accessor);
  // Between two in-memory composites the number of properties is known up front.
  if (const auto* held = Mek::Detail::AsInMemory<CompositeValueHolder>(source)) {
    if (auto* target = Mek::Detail::AsInMemory<CompositeValueHolder>(accessor.Get())) {
      target->Reserve(held->GetEntries().size());
    }
  }
  CompositeValueFitter properties(factory, accessor.Get());
  source.ForEach(properties);
  return copy;
}

// copy(the in-memory factory's own class) when `factory` is one, else copy(factory).
template <typename Copy>
UnitPtr OnRoadOf(const UnitFactory& factory, const Copy& copy) {
  if (const auto* memory = Mek::Detail::AsInMemory<InMemoryUnitFactory>(factory)) {
    return copy(*memory);
  }
  return copy(factory);
}

}  // namespace

// The road is chosen once, at the top: the factory stays the same down the copy.
UnitPtr CopyUnit(const View::Unit& source, const UnitFactory& factory) {
  return OnRoadOf(factory, [&source](const auto& road) { return CopyUnitOn(source, road); });
}

UnitPtr CopyValue(const View::Unit& source, const UnitFactory& factory) {
  return OnRoadOf(factory, [&source](const auto& road) { return CopyValueOn(source, road); });
}

UnitPtr CopyArrayValue(const View::ArrayValue& source, const UnitFactory& factory) {
  return OnRoadOf(factory, [&source](const auto& road) { return CopyArrayOn(source, road); });
}

UnitPtr CopyCompositeValue(const View::CompositeValue& source, const UnitFactory& factory) {
  return OnRoadOf(factory, [&source](const auto& road) { return CopyCompositeOn(source, road); });
}

UnitPtr CreateNilUnit(const View::NilValue&, const UnitFactory& factory) {
  return CreateNilUnit(factory);
}

UnitPtr CreateNilUnit(const UnitFactory& factory) { return factory.CreateNil(); }

}  // namespace Mek::Util
