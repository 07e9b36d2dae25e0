// The difference of an old and a new unit: value step, trait step and the packed form.
#define COMMON_SOURCE_NAME "enterprise/common/mek/unit_difference"

#include "enterprise/common/mek/unit_difference.h"

#include <cstring>
#include <utility>
#include <vector>

#include "core/common/message_keys.h"
#include "core/common/string_utils.h"
#include "enterprise/common/mek/binary_value_operation.h"
#include "enterprise/common/mek/compare_errors.h"
#include "enterprise/common/mek/composite_pair_walk.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/model_error.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/nesting_limit.h"
#include "enterprise/common/mek/pairwise_walks.h"
#include "enterprise/common/mek/types_mismatch.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/unit_value_cast_visitor.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_type_index.h"

namespace Mek::Util {
namespace {

using Construction::UnitFactory;
using UnitPtr = std::unique_ptr<Construction::Unit>;

// The names of the format; the host reads them, so their spelling is fixed.
constexpr char kPackedDiff[] = "PackedDiff";
constexpr char kEmptyDiff[] = "EmptyDiff";
constexpr char kTraitsOnlyDiff[] = "TraitsOnlyDiff";
constexpr char kFullElementCopy[] = "FullElementCopy";
constexpr char kFixedTraitedFullCopy[] = "FixedTraitedFullCopy";
constexpr char kFullDiff[] = "FullDiff";
constexpr char kPreviousValue[] = "PreviousValue";
constexpr char kNewValue[] = "NewValue";
constexpr char kAdded[] = "Added";
constexpr char kRemoved[] = "Removed";

// The trait names that a reader of a difference takes for markers.
constexpr const char* kMarkerNames[] = {kPackedDiff,           kEmptyDiff, kTraitsOnlyDiff,
                                        kFullElementCopy,      kFullDiff,  kAdded,
                                        kFixedTraitedFullCopy, kRemoved};

// The two errors of the difference.
[[noreturn]] void ThrowNestingTooDeep() {
  Mek::Detail::ThrowNestingTooDeep(ERROR_LOCATION_AT("MakeDiff", __LINE__));
}

[[noreturn]] void ThrowReservedTrait(const Name& name) {
  throw ModuleError(Mek::Detail::MakeTracedError(
      kReservedDiffTraitErrorCode,
      Mek::Detail::FormatMessage(Common::MessageKey::MekDiffReservedTrait,
                                 {Common::StringFromUtf8(name.GetText())}),
      ERROR_LOCATION_AT("MakePackedDiff", __LINE__)));
}

// `depth` counts the composite pairs between the two top units and the units at hand.
UnitPtr MakeDiffAt(const View::Unit& oldUnit, const View::Unit& newUnit, const UnitFactory& factory,
                   std::uint32_t depth);
UnitPtr DiffCompositeValuesAt(const View::CompositeValue& oldComposite,
                              const View::CompositeValue& newComposite, const UnitFactory& factory,
                              std::uint32_t depth);

// The value step over the 17 x 17 pairs of kinds: a copy of the new value where it differs
// from the old one, containers diffed by their own rules.
class DiffValueOperation {
 public:
  DiffValueOperation(const View::Unit& newUnit, const UnitFactory& factory,
                     std::uint32_t depth) noexcept
      : newUnit_(newUnit), factory_(factory), depth_(depth) {}

  // Kinds that differ: the new value, whatever the old one was.
  template <typename OldValue, typename NewValue>
  void Apply(const OldValue&, const NewValue&) {
    CopyNewValue();
  }
  void Apply(const View::NilValue&, const View::NilValue&) {}
  // IEEE inequality counts a NaN on either side as a change and 0.0 as equal to -0.0.
  template <typename T>
  void Apply(const View::ScalarValue<T>& oldValue, const View::ScalarValue<T>& newValue) {
    if (oldValue.Get() != newValue.Get()) CopyNewValue();
  }
  // Blobs by size and bytes, GUIDs by bytes, strings by code units.
  template <typename T>
  void Apply(const View::ComplexValue<T>& oldValue, const View::ComplexValue<T>& newValue) {
    if (!(oldValue.Get() == newValue.Get())) CopyNewValue();
  }
  // The equality of errors compares codes only.
  void Apply(const View::ComplexValue<Common::Error>& oldValue,
             const View::ComplexValue<Common::Error>& newValue) {
    if (CompareErrors(oldValue.Get(), newValue.Get()) != 0) CopyNewValue();
  }
  void Apply(const View::ArrayValue& oldValue, const View::ArrayValue& newValue) {
    result_ = DiffArrayValues(oldValue, newValue, factory_);
  }
  void Apply(const View::CompositeValue& oldValue, const View::CompositeValue& newValue) {
    result_ = DiffCompositeValuesAt(oldValue, newValue, factory_, depth_);
  }

  UnitPtr Take() noexcept { return std::move(result_); }

 private:
  void CopyNewValue() { result_ = CopyValue(newUnit_, factory_); }

  const View::Unit& newUnit_;
  const UnitFactory& factory_;
  const std::uint32_t depth_;
  UnitPtr result_;
};

// The composite value of a composite the factory has just made.
Construction::CompositeValue& CompositeValueOf(Construction::Unit& composite) {
  Detail::UnitValueCastVisitor<Construction::CompositeValue, Construction::NullVisitor> cast;
  composite.Accept(cast);
  if (!cast.Get()) Detail::ThrowTypeMismatchError(kComposite, GetValueTypeIndex(composite));
  return *cast.Get();
}

// A nil unit carrying one marker.
UnitPtr MakeMarkedNil(const Name& marker, const UnitFactory& factory) {
  UnitPtr nil = CreateNilUnit(factory);
  AddNilTrait(*nil, marker, factory);
  return nil;
}

// Builds the composite part at the first differing property.
class CompositeDiffWalker final : public CompositePropertyWalker {
 public:
  CompositeDiffWalker(const UnitFactory& factory, std::uint32_t depth) noexcept
      : factory_(factory), depth_(depth) {}

  bool ProcessPair(const View::Property& oldProperty, const View::Property& newProperty) override {
    UnitPtr diff = MakeDiffAt(oldProperty.GetValue(), newProperty.GetValue(), factory_, depth_ + 1);
    if (diff) SetProperty(oldProperty.GetName(), std::move(diff));
    return false;
  }
  bool ProcessLeftOnly(const View::Property& oldProperty) override {
    SetProperty(oldProperty.GetName(), MakeMarkedNil(Name(kRemoved), factory_));
    return false;
  }
  bool ProcessRightOnly(const View::Property& newProperty) override {
    UnitPtr copy = CopyUnit(newProperty.GetValue(), factory_);
    AddNilTrait(*copy, Name(kAdded), factory_);
    SetProperty(newProperty.GetName(), std::move(copy));
    return false;
  }

  UnitPtr Take() noexcept { return std::move(part_); }

 private:
  void SetProperty(const Name& name, UnitPtr value) {
    if (!part_) {
      UnitPtr part = factory_.CreateComposite();
      partValue_ = &CompositeValueOf(*part);
      part_ = std::move(part);
    }
    AddProperty(*partValue_, name, std::move(value), factory_);
  }

  const UnitFactory& factory_;
  const std::uint32_t depth_;
  UnitPtr part_;
  Construction::CompositeValue* partValue_ = nullptr;
};

// Adds a trait entry for every trait that only one side has, to the value part or, when
// there is none, to a "TraitsOnlyDiff" composite made at the first entry.
class DiffTraitsWalker final : public UnitTraitsWalker {
 public:
  DiffTraitsWalker(const UnitFactory& factory, UnitPtr valuePart) noexcept
      : factory_(factory), valuePart_(std::move(valuePart)) {}

  bool ProcessPair(const View::Trait&, const View::Trait&) override { return false; }
  bool ProcessLeftOnly(const View::Trait& oldTrait) override {
    AddEntry(oldTrait.GetName(), CopyUnit(oldTrait.GetValue(), factory_),
             MakeMarkedNil(Name(kRemoved), factory_));
    return false;
  }
  bool ProcessRightOnly(const View::Trait& newTrait) override {
    AddEntry(newTrait.GetName(), MakeMarkedNil(Name(kAdded), factory_),
             CopyUnit(newTrait.GetValue(), factory_));
    return false;
  }

  UnitPtr Take() noexcept { return result_ ? std::move(result_) : std::move(valuePart_); }

 private:
  void AddEntry(const Name& name, UnitPtr previousValue, UnitPtr newValue) {
    UnitPtr entry = factory_.CreateComposite();
    AddNilTrait(*entry, Name(kFullDiff), factory_);
    Construction::CompositeValue& entryValue = CompositeValueOf(*entry);
    AddProperty(entryValue, Name(kPreviousValue), std::move(previousValue), factory_);
    AddProperty(entryValue, Name(kNewValue), std::move(newValue), factory_);
    if (!result_) {
      if (valuePart_) {
        result_ = std::move(valuePart_);
      } else {
        result_ = factory_.CreateComposite();
        AddNilTrait(*result_, Name(kTraitsOnlyDiff), factory_);
      }
    }
    AddTrait(*result_, name, std::move(entry), factory_);
  }

  const UnitFactory& factory_;
  UnitPtr valuePart_;
  UnitPtr result_;
};

UnitPtr DiffValuesAt(const View::Unit& oldUnit, const View::Unit& newUnit,
                     const UnitFactory& factory, std::uint32_t depth) {
  DiffValueOperation operation(newUnit, factory, depth);
  BinaryValueOperation::Dispatch(operation, oldUnit, newUnit);
  return operation.Take();
}

UnitPtr MakeDiffAt(const View::Unit& oldUnit, const View::Unit& newUnit, const UnitFactory& factory,
                   std::uint32_t depth) {
  // A unit does not differ from itself, NaNs inside included, as it equals itself.
  if (&oldUnit == &newUnit) return nullptr;
  if (depth > kMaxNestingDepth) ThrowNestingTooDeep();
  return DiffTraits(oldUnit, newUnit, factory, DiffValuesAt(oldUnit, newUnit, factory, depth));
}

UnitPtr DiffCompositeValuesAt(const View::CompositeValue& oldComposite,
                              const View::CompositeValue& newComposite, const UnitFactory& factory,
                              std::uint32_t depth) {
  CompositeDiffWalker walker(factory, depth);
  WalkCompositePair(oldComposite, newComposite, walker);
  return walker.Take();
}

bool IsMarkerName(const Name& name) noexcept {
  for (const char* marker : kMarkerNames) {
    if (std::strcmp(name.GetText(), marker) == 0) return true;
  }
  return false;
}

// Hands the units nested in a container to the walk: items and property values.
class NestedUnitCollector final : public View::NullVisitor {
 public:
  explicit NestedUnitCollector(std::vector<const View::Unit*>& pending) noexcept
      : pending_(pending) {}

  using NullVisitor::Visit;
  void Visit(const View::ArrayValue& array) override {
    auto push = [this](const View::Unit& item) {
      pending_.push_back(&item);
      return false;
    };
    auto processor = MakeItemProcessor<const View::Unit>(push);
    array.ForEach(processor);
  }
  void Visit(const View::CompositeValue& composite) override {
    auto push = [this](const View::Property& property) {
      pending_.push_back(&property.GetValue());
      return false;
    };
    auto processor = MakeItemProcessor<const View::Property>(push);
    composite.ForEach(processor);
  }

 private:
  std::vector<const View::Unit*>& pending_;
};

// Walks the whole tree with a list of its own instead of the call stack, so that no depth
// of a unit from outside can exhaust the stack.
void RefuseMarkerTraits(const View::Unit& unit) {
  std::vector<const View::Unit*> pending{&unit};
  NestedUnitCollector collector(pending);
  auto check = [&pending](const View::Trait& trait) {
    if (IsMarkerName(trait.GetName())) ThrowReservedTrait(trait.GetName());
    pending.push_back(&trait.GetValue());
    return false;
  };
  auto traitChecker = MakeItemProcessor<const View::Trait>(check);
  while (!pending.empty()) {
    const View::Unit& next = *pending.back();
    pending.pop_back();
    next.GetTraits().ForEach(traitChecker);
    next.Accept(collector);
  }
}

}  // namespace

UnitPtr MakeDiff(const View::Unit& oldUnit, const View::Unit& newUnit, const UnitFactory& factory) {
  // Values only one side has are copied whole and pairs compared deep: both trees are
  // bounded first, whatever kinds they nest.
  Mek::Detail::EnsureNestingWithinLimit(oldUnit, ERROR_LOCATION_AT("MakeDiff", __LINE__));
  Mek::Detail::EnsureNestingWithinLimit(newUnit, ERROR_LOCATION_AT("MakeDiff", __LINE__));
  return MakeDiffAt(oldUnit, newUnit, factory, 0);
}

UnitPtr MakePackedDiff(const View::Unit& oldUnit, const View::Unit& newUnit,
                       const UnitFactory& factory) {
  RefuseMarkerTraits(newUnit);
  UnitPtr diff = MakeDiff(oldUnit, newUnit, factory);
  if (!diff) diff = MakeEmptyDiff(factory);
  AddNilTrait(*diff, Name(kPackedDiff), factory);
  return diff;
}

UnitPtr MakeEmptyDiff(const UnitFactory& factory) {
  return MakeMarkedNil(Name(kEmptyDiff), factory);
}

UnitPtr DiffArrayValues(const View::ArrayValue& oldArray, const View::ArrayValue& newArray,
                        const UnitFactory& factory) {
  if (oldArray.Size() == newArray.Size() && AreArraysEqual(oldArray, newArray)) return nullptr;
  UnitPtr copy = CopyArrayValue(newArray, factory);
  AddNilTrait(*copy, Name(kFullElementCopy), factory);
  return copy;
}

UnitPtr DiffCompositeValues(const View::CompositeValue& oldComposite,
                            const View::CompositeValue& newComposite, const UnitFactory& factory) {
  return DiffCompositeValuesAt(oldComposite, newComposite, factory, 0);
}

UnitPtr DiffValues(const View::Unit& oldUnit, const View::Unit& newUnit,
                   const UnitFactory& factory) {
  return DiffValuesAt(oldUnit, newUnit, factory, 0);
}

UnitPtr DiffTraits(const View::Unit& oldUnit, const View::Unit& newUnit, const UnitFactory& factory,
                   UnitPtr valuePart) {
  // A full copy stands for the whole new unit, traits included, so no entries are made.
  if (valuePart && HasTrait(*valuePart, Name(kFullElementCopy))) {
    CopyTraits(newUnit, *valuePart, factory);
    AddNilTrait(*valuePart, Name(kFixedTraitedFullCopy), factory);
    return valuePart;
  }
  DiffTraitsWalker walker(factory, std::move(valuePart));
  WalkTraitsPairwise(oldUnit, newUnit, walker);
  return walker.Take();
}

}  // namespace Mek::Util
