// The three-way order of units.
#include "enterprise/common/mek/unit_compare.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "enterprise/common/mek/binary_value_operation.h"
#include "enterprise/common/mek/compare_errors.h"
#include "enterprise/common/mek/composite_pair_walk.h"
#include "enterprise/common/mek/held_containers.h"
#include "enterprise/common/mek/held_units.h"
#include "enterprise/common/mek/item_processor.h"
#include "enterprise/common/mek/pairwise_walks.h"
#include "enterprise/common/mek/trait_value_memo.h"
#include "enterprise/common/mek/traits_holder.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/value_type_index.h"

namespace Mek::Util {
namespace {

// The comparisons below share the trait-value memo open on this thread: they are the steps
// of one comparison. Each public one hides it and starts a comparison of its own.
std::int32_t CompareUnits(const View::Unit& left, const View::Unit& right);
std::int32_t CompareUnitValues(const View::Unit& left, const View::Unit& right);
std::int32_t CompareUnitTraits(const View::Unit& left, const View::Unit& right);
std::int32_t CompareArrays(const View::ArrayValue& left, const View::ArrayValue& right);
std::int32_t CompareComposites(const View::CompositeValue& left, const View::CompositeValue& right);

template <typename T>
constexpr std::int32_t Order(const T& left, const T& right) noexcept {
  return left < right ? -1 : (right < left ? 1 : 0);
}

constexpr std::int32_t Sign(int value) noexcept { return (value > 0) - (value < 0); }

// Lexicographic over the shorter length, then the shorter first.
template <typename Sequence>
std::int32_t CompareSequences(const Sequence& left, const Sequence& right) noexcept {
  const std::size_t common = left.size() < right.size() ? left.size() : right.size();
  if (common != 0) {
    if (const std::int32_t order =
            Sign(Sequence::traits_type::compare(left.data(), right.data(), common))) {
      return order;
    }
  }
  return Order(left.size(), right.size());
}

// A total order, so that sorted trait sets keep NaN apart from every number.
std::int32_t CompareDoubles(double l, double r) noexcept {
  if (l < r) return -1;
  if (r < l) return 1;
  const bool leftNaN = std::isnan(l);
  const bool rightNaN = std::isnan(r);
  return leftNaN == rightNaN ? 0 : (leftNaN ? 1 : -1);
}
std::int32_t CompareBlobs(const Blob& l, const Blob& r) noexcept {
  const std::size_t common = l.size() < r.size() ? l.size() : r.size();
  if (common != 0) {
    if (const std::int32_t order = Sign(std::memcmp(l.data(), r.data(), common))) return order;
  }
  return Order(l.size(), r.size());
}
std::int32_t CompareGuids(const Common::Guid& l, const Common::Guid& r) noexcept {
  if (l.data1 != r.data1) return Order(l.data1, r.data1);
  if (l.data2 != r.data2) return Order(l.data2, r.data2);
  if (l.data3 != r.data3) return Order(l.data3, r.data3);
  return Sign(std::memcmp(l.data4.data(), r.data4.data(), l.data4.size()));
}
// Code units as unsigned 16-bit numbers; no case folding, locale or surrogates. Equal texts,
// the usual case of a copy, are told by one comparison of their bytes.
std::int32_t CompareStrings(const Common::String& l, const Common::String& r) noexcept {
  if (l.size() == r.size() &&
      (l.empty() || std::memcmp(l.data(), r.data(), l.size() * sizeof(char16_t)) == 0)) {
    return 0;
  }
  return CompareSequences(l, r);
}

// Value is a View value interface or an in-memory holder, whose reads need no virtual call.
constexpr std::int32_t kNotALeaf = 3;

template <typename Value>
std::int32_t CompareSameKind(const Value& left, const Value& right) {
  constexpr ValueKind kind = kKindOfValue<Value>;
  if constexpr (kind == kNil) {
    return 0;
  } else if constexpr (kind == kDouble) {
    return CompareDoubles(left.Get(), right.Get());
  } else if constexpr (kind == kBlob) {
    return CompareBlobs(left.Get(), right.Get());
  } else if constexpr (kind == kGuid) {
    return CompareGuids(left.Get(), right.Get());
  } else if constexpr (kind == kString) {
    return CompareStrings(left.Get(), right.Get());
  } else if constexpr (kind == kError) {
    return CompareErrors(left, right);
  } else if constexpr (kind == kArray) {
    return CompareArrays(left, right);
  } else if constexpr (kind == kComposite) {
    return CompareComposites(left, right);
  } else {
    return Order(left.Get(), right.Get());
  }
}

// Compare of two trait values, each pair compared once within the comparison that this is a
// step of (trait_value_memo.h).
std::int32_t CompareTraitValues(const View::Unit& left, const View::Unit& right) {
  if (&left == &right) return 0;
  // Two in-memory leaves without traits, the usual trait values, need no memo.
  std::int32_t leaf = kNotALeaf;
  auto leafOnly = [&leaf](const auto& l, const auto& r) {
    constexpr ValueKind kind = kKindOfValue<std::remove_cvref_t<decltype(l)>>;
    if constexpr (kind != kArray && kind != kComposite) leaf = CompareSameKind(l, r);
  };
  if (Mek::Detail::ApplyToHeldValues(left, right, leafOnly) && leaf != kNotALeaf) return leaf;
  const Detail::TraitValueMemo::Scope scope;
  Detail::TraitValueMemo& memo = scope.Get();
  if (const std::optional<std::int32_t> known = memo.FindOrder(left, right)) return *known;
  const std::int32_t order = CompareUnits(left, right);
  memo.KeepOrder(left, right, order);
  return order;
}

// The comparison cell of every pair of kinds.
class PerformValueCompare {
 public:
  explicit PerformValueCompare(std::int32_t& result) noexcept : result_(result) {}

  template <typename Left, typename Right>
  void Apply(const Left& left, const Right& right) {
    if constexpr (kKindOfValue<Left> == kKindOfValue<Right>) {
      result_ = CompareSameKind(left, right);
    } else {
      result_ = kKindOfValue<Left> < kKindOfValue<Right> ? -1 : 1;
    }
  }

 private:
  std::int32_t& result_;
};

class ArrayComparisonWalker final : public ArrayElementsWalker {
 public:
  bool ProcessPair(const View::Unit& left, const View::Unit& right) override {
    result = CompareUnits(left, right);
    return result != 0;
  }
  bool ProcessLeftOnly(const View::Unit&) override {
    result = 1;
    return true;
  }
  bool ProcessRightOnly(const View::Unit&) override {
    result = -1;
    return true;
  }

  std::int32_t result = 0;
};

// The first property name met on one side only, read once the walk is over. A property
// handed to a processor stays valid while it stays in its composite, which no comparison
// changes, so its name would still be there; a name that owns its text is copied all the
// same, so that the result rests only on what a name cannot lose: the text of a literal.
// A foreign composite that makes its property objects afresh for each call, against the
// interface, then costs a copy and never a read of freed memory.
class RecordedName {
 public:
  bool IsRecorded() const noexcept { return recorded_; }
  const char* GetText() const noexcept { return text_; }
  void Record(const Name& name) {
    if (name.OwnsText()) {
      copy_ = name.GetText();
      text_ = copy_.c_str();
    } else {
      text_ = name.GetText();
    }
    recorded_ = true;
  }

 private:
  bool recorded_ = false;
  const char* text_ = "";
  std::string copy_;
};

// Decides between composites with the same number of properties. Either their names are the
// same, and the first differing value in name order decides, or each has a name the other
// lacks, and the side of the least such name orders first. Composites hand out their
// properties in name order, so the first one-sided name recorded on a side is its least.
class CompositeComparisonWalker final : public CompositePropertyWalker {
 public:
  bool ProcessPair(const View::Property& left, const View::Property& right) override {
    // Once a one-sided name is known or a value differs, no value can change the result.
    if (result_ == 0 && !leftOnly_.IsRecorded() && !rightOnly_.IsRecorded()) {
      result_ = CompareUnits(left.GetValue(), right.GetValue());
    }
    return false;
  }
  bool ProcessLeftOnly(const View::Property& left) override {
    return RecordOneSided(leftOnly_, rightOnly_, left);
  }
  bool ProcessRightOnly(const View::Property& right) override {
    return RecordOneSided(rightOnly_, leftOnly_, right);
  }

  std::int32_t Result() const noexcept {
    if (leftOnly_.IsRecorded() && rightOnly_.IsRecorded()) {
      return Sign(std::strcmp(leftOnly_.GetText(), rightOnly_.GetText()));
    }
    if (leftOnly_.IsRecorded()) return 1;
    if (rightOnly_.IsRecorded()) return -1;
    return result_;
  }

 private:
  static bool RecordOneSided(RecordedName& side, const RecordedName& other,
                             const View::Property& property) {
    if (side.IsRecorded()) return false;
    side.Record(property.GetName());
    return other.IsRecorded();
  }

  std::int32_t result_ = 0;
  RecordedName leftOnly_;
  RecordedName rightOnly_;
};

// The one-sided trait of a side: the least by value among those bearing the first
// one-sided name met, which is the least one-sided name as trait sets hand out their traits
// by name. So the walk can stop once both sides have met a second one-sided name.
struct OneSidedTrait {
  const View::Trait* trait = nullptr;
  bool secondNameSeen = false;

  void Offer(const View::Trait& candidate) {
    if (secondNameSeen) return;
    if (!trait) {
      trait = &candidate;
    } else if (std::strcmp(candidate.GetName().GetText(), trait->GetName().GetText()) != 0) {
      secondNameSeen = true;
    } else if (CompareTraitValues(candidate.GetValue(), trait->GetValue()) == -1) {
      trait = &candidate;
    }
  }
};

// Decides between trait sets with the same number of distinct traits. Either every trait has
// an equal partner, and the sets are equal, or each side has traits the other lacks, and
// the side of the least of them, by name and then by value, orders first.
class TraitsComparisonWalker final : public UnitTraitsWalker {
 public:
  bool ProcessPair(const View::Trait& left, const View::Trait& right) override {
    if (left_.trait || right_.trait) return false;
    result_ = CompareTraitValues(left.GetValue(), right.GetValue());
    return result_ != 0;
  }
  bool ProcessLeftOnly(const View::Trait& left) override {
    left_.Offer(left);
    return BothSecondNamesSeen();
  }
  bool ProcessRightOnly(const View::Trait& right) override {
    right_.Offer(right);
    return BothSecondNamesSeen();
  }

  std::int32_t Result() const {
    if (!left_.trait && !right_.trait) return result_;
    if (!right_.trait) return 1;
    if (!left_.trait) return -1;
    if (const std::int32_t order = Sign(
            std::strcmp(left_.trait->GetName().GetText(), right_.trait->GetName().GetText()))) {
      return order;
    }
    return CompareTraitValues(left_.trait->GetValue(), right_.trait->GetValue());
  }

 private:
  bool BothSecondNamesSeen() const noexcept {
    return left_.secondNameSeen && right_.secondNameSeen;
  }

  std::int32_t result_ = 0;
  OneSidedTrait left_;
  OneSidedTrait right_;
};

// The order of two in-memory arrays, the same as the walk's over them.
std::int32_t CompareItems(const ArrayValueHolder::Items& left,
                          const ArrayValueHolder::Items& right) {
  if (const std::int32_t order = Order(left.size(), right.size())) return order;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (const std::int32_t order = CompareUnits(*left[i], *right[i])) return order;
  }
  return 0;
}

// The order of two in-memory composites, the same as the walk's over them. Both lists are
// sorted by name and unique, so at equal sizes the first position where the names part
// holds the least name that only one side has: the lesser of the two names there.
std::int32_t CompareEntries(const CompositeValueHolder::Entries& left,
                            const CompositeValueHolder::Entries& right) {
  if (const std::int32_t order = Order(left.size(), right.size())) return order;
  std::int32_t result = 0;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (const int names = Mek::Detail::CompareNameKeys(left[i].name, right[i].name)) {
      return Sign(names);
    }
    if (result == 0) {
      result = CompareUnits(Mek::Detail::ValueOf(left[i]), Mek::Detail::ValueOf(right[i]));
    }
  }
  return result;
}

// The composite interface has no size: a foreign composite is counted through its walk.
std::uint64_t CountProperties(const View::CompositeValue& composite) {
  if (const auto* held = Mek::Detail::AsInMemory<CompositeValueHolder>(composite)) {
    return held->GetEntries().size();
  }
  std::uint64_t count = 0;
  auto counter = [&count](const View::Property&) {
    ++count;
    return false;
  };
  auto processor = MakeItemProcessor<const View::Property>(counter);
  composite.ForEach(processor);
  return count;
}

// Traits of one name whose values compare 0 count once, as the in-memory set keeps only one
// of them. Another set may hold several, and each such group counts at its first trait in
// the set's walk of that name.
std::uint64_t CountDistinctTraits(const View::Traits& traits) {
  if (const auto* held = Mek::Detail::AsInMemory<TraitsHolder>(traits)) {
    return held->IsEmpty() ? 0 : held->GetList()->size();
  }
  std::uint64_t count = 0;
  auto counter = [&](const View::Trait& trait) {
    const View::Trait* first = nullptr;
    auto findFirst = [&](const View::Trait& candidate) {
      if (CompareTraitValues(candidate.GetValue(), trait.GetValue()) != 0) return false;
      first = &candidate;
      return true;
    };
    auto named = MakeItemProcessor<const View::Trait>(findFirst);
    traits.ForEachNamed(trait.GetName(), named);
    count += first == &trait;
    return false;
  };
  auto processor = MakeItemProcessor<const View::Trait>(counter);
  traits.ForEach(processor);
  return count;
}

// Marks a comparison that no cell answered: a unit visited no kind.
constexpr std::int32_t kNoAnswer = 2;

std::int32_t CompareUnits(const View::Unit& left, const View::Unit& right) {
  if (&left == &right) return 0;
  std::int32_t held = 0;
  auto sameKind = [&held](const auto& l, const auto& r) { held = CompareSameKind(l, r); };
  if (Mek::Detail::ApplyToHeldValues(left, right, sameKind)) return held;
  if (const std::int32_t order = CompareUnitValues(left, right)) return order;
  return CompareUnitTraits(left, right);
}

std::int32_t CompareUnitValues(const View::Unit& left, const View::Unit& right) {
  std::int32_t result = kNoAnswer;
  PerformValueCompare operation(result);
  BinaryValueOperation::Dispatch(operation, left, right);
  if (result != kNoAnswer) return result;
  // kNoValue is above every kind, so such a unit orders after all of them.
  return Order(static_cast<std::uint32_t>(GetValueTypeIndex(left)),
               static_cast<std::uint32_t>(GetValueTypeIndex(right)));
}

std::int32_t CompareUnitTraits(const View::Unit& left, const View::Unit& right) {
  const View::Traits& leftTraits = left.GetTraits();
  const View::Traits& rightTraits = right.GetTraits();
  if (Detail::HoldSameTraits(leftTraits, rightTraits)) return 0;
  if (const std::int32_t order =
          Order(CountDistinctTraits(leftTraits), CountDistinctTraits(rightTraits))) {
    return order;
  }
  TraitsComparisonWalker walker;
  Detail::WalkTraitsPairwiseWithinComparison(left, right, walker);
  return walker.Result();
}

std::int32_t CompareArrays(const View::ArrayValue& left, const View::ArrayValue& right) {
  if (const Mek::Detail::HeldPair<ArrayValueHolder> held{left, right}) {
    return CompareItems(held.left->GetItems(), held.right->GetItems());
  }
  if (const std::int32_t order = Order(left.Size(), right.Size())) return order;
  ArrayComparisonWalker walker;
  WalkArraysPairwise(left, right, walker);
  return walker.result;
}

std::int32_t CompareComposites(const View::CompositeValue& left,
                               const View::CompositeValue& right) {
  if (const Mek::Detail::HeldPair<CompositeValueHolder> held{left, right}) {
    return CompareEntries(held.left->GetEntries(), held.right->GetEntries());
  }
  if (const std::int32_t order = Order(CountProperties(left), CountProperties(right))) {
    return order;
  }
  CompositeComparisonWalker walker;
  WalkCompositePair(left, right, walker);
  return walker.Result();
}

}  // namespace

std::int32_t Compare(const View::Unit& left, const View::Unit& right) {
  if (&left == &right) return 0;
  const Detail::TraitValueMemo::Fresh fresh;
  return CompareUnits(left, right);
}

bool Less(const View::Unit& left, const View::Unit& right) {
  return &left != &right && Compare(left, right) == -1;
}

std::int32_t CompareValues(const View::Unit& left, const View::Unit& right) {
  const Detail::TraitValueMemo::Fresh fresh;
  return CompareUnitValues(left, right);
}

std::int32_t CompareTraits(const View::Unit& left, const View::Unit& right) {
  const Detail::TraitValueMemo::Fresh fresh;
  return CompareUnitTraits(left, right);
}

std::int32_t CompareArrayValues(const View::ArrayValue& left, const View::ArrayValue& right) {
  const Detail::TraitValueMemo::Fresh fresh;
  return CompareArrays(left, right);
}

std::int32_t CompareCompositeValues(const View::CompositeValue& left,
                                    const View::CompositeValue& right) {
  const Detail::TraitValueMemo::Fresh fresh;
  return CompareComposites(left, right);
}

}  // namespace Mek::Util
