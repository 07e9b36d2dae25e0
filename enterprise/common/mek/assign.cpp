// Assignment of one unit's value into an existing unit: a check pass, then a writing pass.
#define COMMON_SOURCE_NAME "enterprise/common/mek/assign"
#define COMMON_SOURCE_TAG_BASE 0x783ECC9AF307DFA2ULL

#include "enterprise/common/mek/assign.h"

#include <vector>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/binary_value_operation.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/model_error.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/nesting_limit.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/value_kind.h"
#include "enterprise/common/mek/value_type_index.h"

namespace Mek::Util {
namespace {

// The sites' recorded lines are fixed.
constexpr std::uint32_t kPropertySiteLine = 94;
constexpr std::uint32_t kNestingSiteLine = 121;
constexpr std::uint32_t kTraitsSiteLine = 152;
constexpr std::uint32_t kKindsSiteLine = 178;

[[noreturn]] void ThrowAssignError(std::uint32_t code, Common::MessageKey key,
                                   const std::vector<Common::String>& args, const char* function,
                                   std::uint32_t line) {
  throw ModuleError(Mek::Detail::MakeTracedError(code, Mek::Detail::FormatMessage(key, args),
                                                 ERROR_LOCATION_AT(function, line)));
}

[[noreturn]] void ThrowKindMismatch(std::uint32_t targetKind, std::uint32_t sourceKind) {
  ThrowAssignError(kAssignKindMismatchErrorCode, Common::MessageKey::MekAssignKindMismatch,
                   {GetValueKindName(targetKind), GetValueKindName(sourceKind)}, "Apply",
                   kKindsSiteLine);
}

// Traits are never written, so a source trait the target lacks could not be kept.
void EnsureUnitsCanBeAssigned(const View::Unit& target, const View::Unit& source) {
  if (!AreTraitsIncluded(source, target)) {
    ThrowAssignError(kAssignTraitsMismatchErrorCode, Common::MessageKey::MekAssignTraitsMismatch,
                     {}, "EnsureUnitsCanBeAssigned", kTraitsSiteLine);
  }
}

// The operations both passes share. The passes differ in the cells of equal scalar,
// complex and array kinds and in what a pair of same-named properties gets.
class AssignStrategy : Common::NonCopyable {
 public:
  virtual ~AssignStrategy() = default;
  virtual void AssignProperty(Modification::Property& target, const View::Property& source) = 0;

  void Apply(Modification::NilValue&, const View::NilValue&) {}
  void Apply(Modification::CompositeValue& target, const View::CompositeValue& source);
  // Every pair of different kinds: there is no conversion.
  template <typename Target, typename Source>
  [[noreturn]] void Apply(Target&, const Source&) {
    ThrowKindMismatch(kKindOfValue<Target>, kKindOfValue<Source>);
  }
};

// Hands each target property to the strategy together with the source property.
class PropertyValueSetter final : public ItemProcessor<Modification::Property> {
 public:
  PropertyValueSetter(const View::Property& source, AssignStrategy& strategy) noexcept
      : source_(source), strategy_(strategy) {}
  bool Process(Modification::Property& target) override {
    strategy_.AssignProperty(target, source_);
    return true;
  }

 private:
  const View::Property& source_;
  AssignStrategy& strategy_;
};

// Pairs each source property with the target's property of its name.
class AssignPropertyFilter final : public ItemProcessor<const View::Property> {
 public:
  AssignPropertyFilter(Modification::CompositeValue& target, AssignStrategy& strategy) noexcept
      : target_(target), strategy_(strategy) {}
  bool Process(const View::Property& source) override {
    PropertyValueSetter setter(source, strategy_);
    if (!target_.Find(source.GetName(), setter)) {
      ThrowAssignError(
          kAssignPropertyMissingErrorCode, Common::MessageKey::MekAssignPropertyMissing,
          {Common::StringFromUtf8(source.GetName().GetText())}, "Process", kPropertySiteLine);
    }
    return false;
  }

 private:
  Modification::CompositeValue& target_;
  AssignStrategy& strategy_;
};

void AssignStrategy::Apply(Modification::CompositeValue& target,
                           const View::CompositeValue& source) {
  AssignPropertyFilter filter(target, *this);
  source.ForEach(filter);
}

// Forwards the one cell of a pair to the strategy and notes that there was one: a unit
// that reports no value reaches no cell, and must not pass for a match.
template <typename Strategy>
class CellRecorder {
 public:
  explicit CellRecorder(Strategy& strategy) noexcept : strategy_(strategy) {}
  template <typename Target, typename Source>
  void Apply(Target& target, const Source& source) {
    reached_ = true;
    strategy_.Apply(target, source);
  }
  bool Reached() const noexcept { return reached_; }

 private:
  Strategy& strategy_;
  bool reached_ = false;
};

// Raises what the writing pass would meet, writing nothing. `depth` counts the levels of
// the pair below the two top units.
class CheckAssignStrategy final : public AssignStrategy {
 public:
  explicit CheckAssignStrategy(std::uint32_t depth) noexcept : depth_(depth) {}

  using AssignStrategy::Apply;
  template <typename T>
  void Apply(Modification::ScalarValue<T>&, const View::ScalarValue<T>&) {}
  template <typename T>
  void Apply(Modification::ComplexValue<T>&, const View::ComplexValue<T>&) {}
  // The items are replaced by copies, so nothing in them has to fit the target.
  void Apply(Modification::ArrayValue&, const View::ArrayValue&) {}

  void AssignProperty(Modification::Property& target, const View::Property& source) override;

 private:
  const std::uint32_t depth_;
};

void CheckPair(Modification::Unit& target, const View::Unit& source, std::uint32_t depth) {
  EnsureUnitsCanBeAssigned(target, source);
  CheckAssignStrategy strategy(depth);
  CellRecorder<CheckAssignStrategy> recorder(strategy);
  BinaryValueOperation::Dispatch(recorder, target, source);
  if (!recorder.Reached()) ThrowKindMismatch(GetValueTypeIndex(target), GetValueTypeIndex(source));
}

void CheckAssignStrategy::AssignProperty(Modification::Property& target,
                                         const View::Property& source) {
  if (depth_ >= kMaxNestingDepth) {
    Mek::Detail::ThrowNestingTooDeep(ERROR_LOCATION_AT("AssignProperty", kNestingSiteLine));
  }
  CheckPair(target.GetValue(), source.GetValue(), depth_ + 1);
}

// Writes a pair that the check pass has accepted as a whole, so it needs no checks of its
// own below the top.
class PerformAssignStrategy final : public AssignStrategy {
 public:
  explicit PerformAssignStrategy(const Construction::UnitFactory& factory) noexcept
      : factory_(factory) {}

  using AssignStrategy::Apply;
  // Get and Set pass the bits through: a NaN stays the same NaN.
  template <typename T>
  void Apply(Modification::ScalarValue<T>& target, const View::ScalarValue<T>& source) {
    target.Set(source.Get());
  }
  template <typename T>
  void Apply(Modification::ComplexValue<T>& target, const View::ComplexValue<T>& source) {
    target.Set(source.Get());
  }
  void Apply(Modification::ArrayValue& target, const View::ArrayValue& source);

  void AddArrayElement(Modification::ArrayValue& target, const View::Unit& element) {
    const std::unique_ptr<Construction::Unit> copy = CopyUnit(element, factory_);
    target.PushBack(*copy);
  }
  void AssignProperty(Modification::Property& target, const View::Property& source) override {
    PerformAssignStrategy strategy(factory_);
    BinaryValueOperation::Dispatch(strategy, target.GetValue(), source.GetValue());
  }

 private:
  const Construction::UnitFactory& factory_;
};

class ArrayElementsCopier final : public ItemProcessor<const View::Unit> {
 public:
  ArrayElementsCopier(Modification::ArrayValue& target, PerformAssignStrategy& strategy) noexcept
      : target_(target), strategy_(strategy) {}
  bool Process(const View::Unit& element) override {
    strategy_.AddArrayElement(target_, element);
    return false;
  }

 private:
  Modification::ArrayValue& target_;
  PerformAssignStrategy& strategy_;
};

// The copies go after the old items, which are removed only once every copy exists: a
// copy that fails leaves the array as it was.
void PerformAssignStrategy::Apply(Modification::ArrayValue& target,
                                  const View::ArrayValue& source) {
  const std::uint64_t oldCount = target.Size();
  ArrayElementsCopier copier(target, *this);
  try {
    source.ForEach(copier);
  } catch (...) {
    while (target.Size() > oldCount) target.PopBack();
    throw;
  }
  for (std::uint64_t i = 0; i < oldCount; ++i) target.PopFront();
}

}  // namespace

void Assign(Modification::Unit& target, const View::Unit& source,
            const Construction::UnitFactory& factory) {
  // A unit into itself is outside the contract, but the copier would walk the very array
  // that it grows: nothing to do is the harmless answer.
  if (static_cast<const View::Unit*>(&target) == &source) return;
  // The check pass recurses over the pairs and the writing pass copies array items whole,
  // so both trees are bounded first, whatever kinds they nest.
  Mek::Detail::EnsureNestingWithinLimit(source,
                                        ERROR_LOCATION_AT("AssignProperty", kNestingSiteLine));
  Mek::Detail::EnsureNestingWithinLimit(target,
                                        ERROR_LOCATION_AT("AssignProperty", kNestingSiteLine));
  CheckPair(target, source, 0);
  PerformAssignStrategy strategy(factory);
  BinaryValueOperation::Dispatch(strategy, target, source);
}

}  // namespace Mek::Util
