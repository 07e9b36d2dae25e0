// Deep copy of units into any factory.
#include "enterprise/common/mek/deep_copy.h"

#include <utility>

#include "enterprise/common/mek/composite_value_holder.h"
#include "enterprise/common/mek/in_memory_identity.h"
#include "enterprise/common/mek/single_kind_visitors.h"
#include "enterprise/common/mek/types_mismatch.h"
#include "enterprise/common/mek/unit_visitor_adaptor.h"

namespace Mek::Util {
namespace {

using Construction::UnitFactory;
using UnitPtr = std::unique_ptr<Construction::Unit>;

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
  void operator()(const View::ArrayValue& value) { copy_ = CopyArrayValue(value, factory_); }
  void operator()(const View::CompositeValue& value) {
    copy_ = CopyCompositeValue(value, factory_);
  }

  UnitPtr Take() noexcept { return std::move(copy_); }

 private:
  const UnitFactory& factory_;
  UnitPtr copy_;
};

// Copies each source trait into the target's trait set, which keeps its own order.
class TraitsFitter final : public ItemProcessor<const View::Trait> {
 public:
  TraitsFitter(const UnitFactory& factory, Construction::Traits& target) noexcept
      : factory_(factory), target_(target) {}

  bool Process(const View::Trait& trait) override {
    target_.Add(factory_.CreateTrait(trait.GetName(), CopyUnit(trait.GetValue(), factory_)));
    return false;
  }

 private:
  const UnitFactory& factory_;
  Construction::Traits& target_;
};

class ArrayValueFitter final : public ItemProcessor<const View::Unit> {
 public:
  ArrayValueFitter(const UnitFactory& factory, Construction::ArrayValue& target) noexcept
      : factory_(factory), target_(target) {}

  bool Process(const View::Unit& item) override {
    target_.PushBack(CopyUnit(item, factory_));
    return false;
  }

 private:
  const UnitFactory& factory_;
  Construction::ArrayValue& target_;
};

class CompositeValueFitter final : public ItemProcessor<const View::Property> {
 public:
  CompositeValueFitter(const UnitFactory& factory, Construction::CompositeValue& target) noexcept
      : factory_(factory), target_(target) {}

  bool Process(const View::Property& property) override {
    target_.Set(
        factory_.CreateProperty(property.GetName(), CopyUnit(property.GetValue(), factory_)));
    return false;
  }

 private:
  const UnitFactory& factory_;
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

}  // namespace

UnitPtr CopyUnit(const View::Unit& source, const UnitFactory& factory) {
  UnitPtr copy = CopyValue(source, factory);
  TraitsFitter traits(factory, copy->GetTraits());
  source.GetTraits().ForEach(traits);
  return copy;
}

UnitPtr CopyValue(const View::Unit& source, const UnitFactory& factory) {
  UnitValueCopier copier(factory);
  View::Detail::UnitVisitorAdaptor<UnitValueCopier> reader(copier);
  source.Accept(reader);
  UnitPtr copy = copier.Take();
  if (!copy) Detail::ThrowTypeMismatchError(kNil, kNoValue);
  return copy;
}

UnitPtr CopyArrayValue(const View::ArrayValue& source, const UnitFactory& factory) {
  UnitPtr copy = factory.CreateArray();
  ArrayValueAccessor accessor;
  copy->Accept(accessor);
  ArrayValueFitter items(factory, accessor.Get());
  source.ForEach(items);
  return copy;
}

UnitPtr CopyCompositeValue(const View::CompositeValue& source, const UnitFactory& factory) {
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

UnitPtr CreateNilUnit(const View::NilValue&, const UnitFactory& factory) {
  return CreateNilUnit(factory);
}

UnitPtr CreateNilUnit(const UnitFactory& factory) { return factory.CreateNil(); }

}  // namespace Mek::Util
