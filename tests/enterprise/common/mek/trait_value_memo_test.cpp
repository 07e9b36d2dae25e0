// Tests of the memo of trait-value comparisons: comparisons made while another one runs.
#include "enterprise/common/mek/trait_value_memo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/item_processor.h"
#include "enterprise/common/mek/pairwise_walks.h"
#include "enterprise/common/mek/unit_compare.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/value_holders.h"
#include "tests/enterprise/common/mek/in_memory_units.h"

namespace Mek::Util {
namespace {

using UnitPtr = std::unique_ptr<Construction::Unit>;

const Construction::UnitFactory& InMemory() { return *GetInMemoryUnitFactory(); }

// nil [A = nil [B = dword v]]: trait values that carry traits, so that comparing two of
// them goes through the memo.
UnitPtr Chain(std::uint32_t v) {
  UnitPtr inner = InMemory().CreateNil();
  inner->GetTraits().Add(InMemory().CreateTrait("B", InMemory().CreateDword(v)));
  UnitPtr outer = InMemory().CreateNil();
  outer->GetTraits().Add(InMemory().CreateTrait("A", std::move(inner)));
  return outer;
}

std::uint32_t CountTraits(const View::Unit& unit) {
  std::uint32_t count = 0;
  auto counter = [&count](const View::Trait&) {
    ++count;
    return false;
  };
  auto processor = MakeItemProcessor<const View::Trait>(counter);
  unit.GetTraits().ForEach(processor);
  return count;
}

struct PairCounter final : UnitTraitsWalker {
  bool ProcessPair(const View::Trait&, const View::Trait&) override {
    ++count;
    return false;
  }
  bool ProcessLeftOnly(const View::Trait&) override { return false; }
  bool ProcessRightOnly(const View::Trait&) override { return false; }
  int count = 0;
};

// One comparison of short-lived units that are equal or not; true when it answers right.
// Units freed in one round give their addresses to a later one.
using Inner = std::function<bool(bool equal)>;

// A foreign nil unit without traits whose Accept runs inner comparisons, as a unit that
// reads another store might, and counts their wrong answers: equal units in the first half
// of the rounds, unequal ones in the second.
class ComparingUnit final : public View::Unit {
 public:
  explicit ComparingUnit(const Inner& inner) : inner_(inner) {}

  void Accept(View::UnitReader& reader) const override {
    for (int round = 0; round < kRounds; ++round) {
      ++asked;
      wrong += !inner_(round < kRounds / 2);
    }
    reader.Visit(nil_);
  }
  const View::Traits& GetTraits() const override { return traits_; }

  static constexpr int kRounds = 8;
  mutable int asked = 0;
  mutable int wrong = 0;

 private:
  class NoTraits final : public View::Traits {
   public:
    void ForEach(ItemProcessor<const View::Trait>&) const override {}
    void ForEachNamed(const Name&, ItemProcessor<const View::Trait>&) const override {}
  };

  const Inner& inner_;
  NilValueHolder nil_;
  NoTraits traits_;
};

// A foreign nil unit with one trait "T" whose value is a ComparingUnit: comparing two of
// them compares the trait values inside the outer comparison's memo.
class HolderUnit final : public View::Unit {
 public:
  explicit HolderUnit(const Inner& inner) : value_(inner), trait_(value_), traits_(trait_) {}

  void Accept(View::UnitReader& reader) const override { reader.Visit(nil_); }
  const View::Traits& GetTraits() const override { return traits_; }
  const ComparingUnit& Probe() const { return value_; }

 private:
  class OneTrait final : public View::Trait {
   public:
    explicit OneTrait(const View::Unit& value) : value_(value) {}
    const Name& GetName() const override { return kName; }
    const View::Unit& GetValue() const override { return value_; }

   private:
    static constexpr Name kName = "T";
    const View::Unit& value_;
  };
  class Traits final : public View::Traits {
   public:
    explicit Traits(const View::Trait& trait) : trait_(trait) {}
    void ForEach(ItemProcessor<const View::Trait>& processor) const override {
      processor.Process(trait_);
    }
    void ForEachNamed(const Name& name,
                      ItemProcessor<const View::Trait>& processor) const override {
      if (name == trait_.GetName()) processor.Process(trait_);
    }

   private:
    const View::Trait& trait_;
  };

  ComparingUnit value_;
  NilValueHolder nil_;
  OneTrait trait_;
  Traits traits_;
};

TEST(TraitValueMemoTest, ComparisonsInsideAForeignUnitsAccessorAnswerAsOnTheirOwn) {
  const struct {
    const char* what;
    Inner inner;
  } inners[] = {
      {"equality",
       [](bool equal) { return AreUnitsEqual(*Chain(1), *Chain(equal ? 1 : 2)) == equal; }},
      {"value equality",
       [](bool equal) {
         UnitPtr left = InMemory().CreateComposite();
         Build::SetProperty(InMemory(), *left, "p", Chain(1));
         UnitPtr right = InMemory().CreateComposite();
         Build::SetProperty(InMemory(), *right, "p", Chain(equal ? 1 : 2));
         return AreValuesEqual(*left, *right) == equal;
       }},
      {"order",
       [](bool equal) { return Compare(*Chain(1), *Chain(equal ? 1 : 2)) == (equal ? 0 : -1); }},
      {"trait walk",
       [](bool equal) {
         UnitPtr left = InMemory().CreateNil();
         left->GetTraits().Add(InMemory().CreateTrait("X", Chain(1)));
         UnitPtr right = InMemory().CreateNil();
         right->GetTraits().Add(InMemory().CreateTrait("X", Chain(equal ? 1 : 2)));
         PairCounter pairs;
         WalkTraitsPairwise(*left, *right, pairs);
         return pairs.count == (equal ? 1 : 0);
       }},
      {"trait set insertion",
       [](bool equal) {
         UnitPtr unit = InMemory().CreateNil();
         unit->GetTraits().Add(InMemory().CreateTrait("X", Chain(1)));
         unit->GetTraits().Add(InMemory().CreateTrait("X", Chain(equal ? 1 : 2)));
         return CountTraits(*unit) == (equal ? 1U : 2U);
       }},
  };
  const struct {
    const char* what;
    std::function<void(const View::Unit&, const View::Unit&)> outer;
  } outers[] = {
      {"equality", [](const View::Unit& l, const View::Unit& r) { AreUnitsEqual(l, r); }},
      {"order", [](const View::Unit& l, const View::Unit& r) { Compare(l, r); }},
  };
  for (const auto& inner : inners) {
    for (const auto& outer : outers) {
      SCOPED_TRACE(std::string(inner.what) + " inside " + outer.what);
      const HolderUnit left(inner.inner);
      const HolderUnit right(inner.inner);
      outer.outer(left, right);
      const int asked = left.Probe().asked + right.Probe().asked;
      EXPECT_GT(asked, 0);
      EXPECT_EQ(left.Probe().wrong + right.Probe().wrong, 0) << "of " << asked;
    }
  }
}

}  // namespace
}  // namespace Mek::Util
