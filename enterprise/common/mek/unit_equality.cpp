// Deep equality of units.
#include "enterprise/common/mek/unit_equality.h"

#include <cstring>
#include <optional>
#include <type_traits>

#include "enterprise/common/mek/binary_value_operation.h"
#include "enterprise/common/mek/compare_errors.h"
#include "enterprise/common/mek/composite_pair_walk.h"
#include "enterprise/common/mek/held_containers.h"
#include "enterprise/common/mek/held_units.h"
#include "enterprise/common/mek/pairwise_walks.h"
#include "enterprise/common/mek/trait_value_memo.h"
#include "enterprise/common/mek/traits_holder.h"
#include "enterprise/common/mek/value_type_index.h"

namespace Mek::Util {
namespace {

// The comparisons below share the trait-value memo open on this thread: they are the steps
// of one comparison. Each public one hides it and starts a comparison of its own.
bool UnitsEqual(const View::Unit& left, const View::Unit& right);
bool ValuesEqual(const View::Unit& left, const View::Unit& right);
bool TraitsIncluded(const View::Unit& first, const View::Unit& second);
// EqualSameKind needs these two before their bodies appear: a container's items come back through
// UnitsEqual to EqualSameKind, one round of calls per nesting level.
bool ArraysEqual(const View::ArrayValue& left, const View::ArrayValue& right);
bool CompositesEqual(const View::CompositeValue& left, const View::CompositeValue& right);

// Same size and the same code units.
bool EqualStrings(const Common::String& left, const Common::String& right) noexcept {
  // The size test has to come first, since memcmp reads left.size() units from both sides and
  // would run past the end of a shorter right string.
  return left.size() == right.size() &&
         (left.empty() ||
          std::memcmp(left.data(), right.data(), left.size() * sizeof(char16_t)) == 0);
}

// Value is a View value interface or an in-memory holder, whose reads need no virtual call.
// Doubles compare by IEEE equality here as well; blobs need the same size and bytes.
template <typename Value>
bool EqualSameKind(const Value& left, const Value& right) {
  // The kind is fixed at compile time by the left type alone, so a caller must pass two values of
  // one kind. The branches not taken are discarded, which lets one template serve types without a
  // common interface.
  constexpr ValueKind kind = kKindOfValue<Value>;
  if constexpr (kind == kNil) {
    return true;
  } else if constexpr (kind == kGuid) {
    return std::memcmp(&left.Get(), &right.Get(), sizeof(Common::Guid)) == 0;
  } else if constexpr (kind == kString) {
    return EqualStrings(left.Get(), right.Get());
  } else if constexpr (kind == kError) {
    return CompareErrors(left, right) == 0;
  } else if constexpr (kind == kArray) {
    return ArraysEqual(left, right);
  } else if constexpr (kind == kComposite) {
    return CompositesEqual(left, right);
  } else {
    return left.Get() == right.Get();
  }
}

// The equality cell of every pair of kinds; the answer stays false when a unit visits
// nothing.
class ValueComparator {
 public:
  explicit ValueComparator(bool& equal) noexcept : equal_(equal) {}

  template <typename Left, typename Right>
  void Apply(const Left& left, const Right& right) {
    // Kinds are compared before values, so a byte 1 and a word 1 are unequal although the numbers
    // match.
    if constexpr (kKindOfValue<Left> == kKindOfValue<Right>) {
      equal_ = EqualSameKind(left, right);
    } else {
      equal_ = false;
    }
  }

 private:
  bool& equal_;
};

class ArrayEqualityChecker final : public ArrayElementsWalker {
 public:
  bool ProcessPair(const View::Unit& left, const View::Unit& right) override {
    equal = UnitsEqual(left, right);
    // True ends the walk. Each pair overwrites `equal`, so going on after a difference would let a
    // later equal pair hide it.
    return !equal;
  }
  bool ProcessLeftOnly(const View::Unit&) override { return Differ(); }
  bool ProcessRightOnly(const View::Unit&) override { return Differ(); }

  bool equal = true;

 private:
  bool Differ() {
    equal = false;
    return true;
  }
};

class CompositeEqualityChecker final : public CompositePropertyWalker {
 public:
  bool ProcessPair(const View::Property& left, const View::Property& right) override {
    equal = UnitsEqual(left.GetValue(), right.GetValue());
    return !equal;
  }
  // Property counts are not compared before the walk, so these two callbacks are what detects a
  // missing name: for {a, b} against {a}, b arrives here as left only.
  bool ProcessLeftOnly(const View::Property&) override { return Differ(); }
  bool ProcessRightOnly(const View::Property&) override { return Differ(); }

  bool equal = true;

 private:
  bool Differ() {
    equal = false;
    return true;
  }
};

// Order counts: [1, 2] and [2, 1] already differ at index 0. No pointer in either list may be
// null.
bool AreItemsEqual(const ArrayValueHolder::Items& left, const ArrayValueHolder::Items& right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (!UnitsEqual(*left[i], *right[i])) return false;
  }
  return true;
}

// Both lists sorted by name and unique: equal names pair up at equal positions.
bool AreEntriesEqual(const CompositeValueHolder::Entries& left,
                     const CompositeValueHolder::Entries& right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    // As both lists are sorted and unique, different names at one position prove that the name
    // sets differ: {a, c} against {b, c} ends at index 0 without comparing a value.
    if (Mek::Detail::CompareNameKeys(left[i].name, right[i].name) != 0) return false;
    if (!UnitsEqual(Mek::Detail::ValueOf(left[i]), Mek::Detail::ValueOf(right[i]))) return false;
  }
  return true;
}

bool ValuesEqual(const View::Unit& left, const View::Unit& right) {
  bool equal = false;
  ValueComparator comparator(equal);
  BinaryValueOperation::Dispatch(comparator, left, right);
  return equal;
}

// One direction only: {x:1} is included in {x:1, y:2} but not the reverse, which is why UnitsEqual
// asks both ways. An empty `first` is included in everything, as `included` starts true.
bool TraitsIncluded(const View::Unit& first, const View::Unit& second) {
  const View::Traits& secondTraits = second.GetTraits();
  bool included = true;
  auto check = [&](const View::Trait& trait) {
    included = Detail::FindEqualTrait(secondTraits, trait) != nullptr;
    return !included;
  };
  auto processor = MakeItemProcessor<const View::Trait>(check);
  first.GetTraits().ForEach(processor);
  return included;
}

bool UnitsEqual(const View::Unit& left, const View::Unit& right) {
  // This changes results as well as saving time: a unit holding a NaN equals itself here, while
  // two separate units holding NaN do not.
  if (&left == &right) return true;
  bool equal = false;
  auto sameKind = [&equal](const auto& l, const auto& r) { equal = EqualSameKind(l, r); };
  // A pair handled here gets its final answer without a look at traits or a kind check in the
  // lambda, so the helper may accept only pairs of one kind whose traits need no comparison.
  if (Mek::Detail::ApplyToHeldValues(left, right, sameKind)) return equal;
  // The positional test is a shortcut, and its false only leads to the two inclusions. For traits
  // [x:1, x:1] against [x:1] the list sizes differ, yet both inclusions hold and the traits count
  // as equal.
  if (!Detail::HoldSameTraits(left.GetTraits(), right.GetTraits()) &&
      !(TraitsIncluded(left, right) && TraitsIncluded(right, left))) {
    return false;
  }
  return ValuesEqual(left, right);
}

bool ArraysEqual(const View::ArrayValue& left, const View::ArrayValue& right) {
  if (&left == &right) return true;
  // The direct path needs both sides in memory; a mixed pair takes the walk through the view
  // interface below.
  if (const Mek::Detail::HeldPair<ArrayValueHolder> held{left, right}) {
    return AreItemsEqual(held.left->GetItems(), held.right->GetItems());
  }
  if (left.Size() != right.Size()) return false;
  ArrayEqualityChecker checker;
  WalkArraysPairwise(left, right, checker);
  return checker.equal;
}

bool CompositesEqual(const View::CompositeValue& left, const View::CompositeValue& right) {
  if (&left == &right) return true;
  if (const Mek::Detail::HeldPair<CompositeValueHolder> held{left, right}) {
    return AreEntriesEqual(held.left->GetEntries(), held.right->GetEntries());
  }
  CompositeEqualityChecker checker;
  WalkCompositePair(left, right, checker);
  return checker.equal;
}

}  // namespace

bool AreUnitsEqual(const View::Unit& left, const View::Unit& right) {
  if (&left == &right) return true;
  // The object must be named so that it lives until the comparison has returned; an unnamed
  // temporary would be gone before UnitsEqual runs.
  const Detail::TraitValueMemo::Fresh fresh;
  return UnitsEqual(left, right);
}

// There is no identity shortcut here, so a NaN double compared with itself gives false, unlike in
// AreUnitsEqual.
bool AreValuesEqual(const View::Unit& left, const View::Unit& right) {
  const Detail::TraitValueMemo::Fresh fresh;
  return ValuesEqual(left, right);
}

bool AreTraitsIncluded(const View::Unit& first, const View::Unit& second) {
  const Detail::TraitValueMemo::Fresh fresh;
  return TraitsIncluded(first, second);
}

bool AreArraysEqual(const View::ArrayValue& left, const View::ArrayValue& right) {
  const Detail::TraitValueMemo::Fresh fresh;
  return ArraysEqual(left, right);
}

bool AreCompositesEqual(const View::CompositeValue& left, const View::CompositeValue& right) {
  const Detail::TraitValueMemo::Fresh fresh;
  return CompositesEqual(left, right);
}

bool Detail::AreTraitValuesEqual(const View::Unit& left, const View::Unit& right) {
  if (&left == &right) return true;
  // Two in-memory leaves without traits, the usual trait values, need no memo.
  int leaf = -1;
  auto leafOnly = [&leaf](const auto& l, const auto& r) {
    constexpr ValueKind kind = kKindOfValue<std::remove_cvref_t<decltype(l)>>;
    if constexpr (kind != kArray && kind != kComposite) leaf = EqualSameKind(l, r) ? 1 : 0;
  };
  if (Mek::Detail::ApplyToHeldValues(left, right, leafOnly) && leaf >= 0) return leaf == 1;
  const TraitValueMemo::Scope scope;
  TraitValueMemo& memo = scope.Get();
  // The optional itself is tested, not its content, so a remembered false is also an answer.
  if (const std::optional<bool> known = memo.FindEqual(left, right)) return *known;
  // This can re-enter the function for traits on the trait values. With two inclusions per level,
  // a pair ten trait levels down could be compared 2^10 = 1024 times without the memo.
  const bool equal = UnitsEqual(left, right);
  memo.KeepEqual(left, right, equal);
  return equal;
}

const View::Trait* Detail::FindEqualTrait(const View::Traits& traits, const View::Trait& trait) {
  const View::Trait* partner = nullptr;
  auto match = [&](const View::Trait& candidate) {
    // Several traits may share the name, so a mismatch only moves on: looking for x:2 among x:1
    // and x:2 passes the first and stops at the second.
    if (!AreTraitValuesEqual(candidate.GetValue(), trait.GetValue())) return false;
    partner = &candidate;
    return true;
  };
  auto processor = MakeItemProcessor<const View::Trait>(match);
  traits.ForEachNamed(trait.GetName(), processor);
  // The pointer refers to a trait the set handed out, so it must not be used after that set is
  // gone.
  return partner;
}

bool Detail::HoldSameTraits(const View::Traits& left, const View::Traits& right) {
  const auto* l = Mek::Detail::AsInMemory<TraitsHolder>(left);
  const auto* r = l ? Mek::Detail::AsInMemory<TraitsHolder>(right) : nullptr;
  if (!r) return false;
  // Both lists are dereferenced below only once neither set is empty.
  if (l->IsEmpty() || r->IsEmpty()) return l->IsEmpty() && r->IsEmpty();
  const TraitsHolder::List& leftList = *l->GetList();
  const TraitsHolder::List& rightList = *r->GetList();
  if (leftList.size() != rightList.size()) return false;
  for (std::size_t i = 0; i < leftList.size(); ++i) {
    const View::Trait& leftTrait = *leftList[i];
    const View::Trait& rightTrait = *rightList[i];
    // Names go first, so that a mismatch skips the deep value comparison. [a, b] against [b, a]
    // gives false here, and UnitsEqual then settles it by inclusion.
    if (Mek::Detail::CompareNameTexts(leftTrait.GetName().GetText(),
                                      rightTrait.GetName().GetText()) != 0 ||
        !AreTraitValuesEqual(leftTrait.GetValue(), rightTrait.GetValue())) {
      return false;
    }
  }
  return true;
}

}  // namespace Mek::Util
