// Tests of deep equality of units.
#include "enterprise/common/mek/unit_equality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/common/error_info.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/unit_compare.h"
#include "tests/enterprise/common/mek/counting_chain.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek::Util {
namespace {

using namespace Test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Traits nested in trait values, 200 levels: equality and order visit each unit a fixed
// number of times, whether the chains are equal or differ only at the leaf, and whether the
// other side is foreign too or in memory.
TEST(TraitChainCostTest, EqualityAndOrderVisitEachLevelAFixedNumberOfTimes) {
  constexpr std::uint32_t kLevels = 200;
  constexpr std::uint64_t kVisitsPerLevel = 16;
  for (const bool sameLeaf : {true, false}) {
    for (const bool inMemory : {false, true}) {
      SCOPED_TRACE(std::string(sameLeaf ? "equal" : "leaves differ") +
                   (inMemory ? ", against an in-memory copy" : ", both foreign"));
      AcceptCounter counter{0, kVisitsPerLevel * kLevels * 2};
      AcceptCounter unlimited{0, ~0ULL};
      const CountingChain left(kLevels, 1, counter);
      const CountingChain foreignRight(kLevels, sameLeaf ? 1 : 2, inMemory ? unlimited : counter);
      const UnitPtr copy = inMemory ? CopyUnit(foreignRight, *GetInMemoryUnitFactory()) : nullptr;
      const View::Unit& right = inMemory ? static_cast<const View::Unit&>(*copy) : foreignRight;
      try {
        EXPECT_EQ(AreUnitsEqual(left, right), sameLeaf);
        EXPECT_EQ(AreUnitsEqual(right, left), sameLeaf);
        EXPECT_EQ(Compare(left, right), sameLeaf ? 0 : -1);
        EXPECT_EQ(Compare(right, left), sameLeaf ? 0 : 1);
      } catch (const Common::Error&) {
        ADD_FAILURE() << "more than " << kVisitsPerLevel << " visits per level";
      }
      EXPECT_LE(counter.calls, counter.budget);
    }
  }
}

// The same between two in-memory chains: without a count, the test ends only when the cost
// is not exponential.
TEST(TraitChainCostTest, InMemoryChainsCompareInLinearTime) {
  AcceptCounter unlimited{0, ~0ULL};
  const UnitPtr left = CopyUnit(CountingChain(200, 1, unlimited), *GetInMemoryUnitFactory());
  const UnitPtr right = CopyUnit(CountingChain(200, 2, unlimited), *GetInMemoryUnitFactory());
  EXPECT_FALSE(AreUnitsEqual(*left, *right));
  EXPECT_EQ(Compare(*left, *right), -1);
  const UnitPtr same = CopyUnit(*left, *GetInMemoryUnitFactory());
  EXPECT_TRUE(AreUnitsEqual(*left, *same));
  EXPECT_EQ(Compare(*left, *same), 0);
}

TEST(AreUnitsEqualTest, ValuesTraitsAndNesting) {
  using Number = Common::ErrorInfo<Common::NumberField<"n">>;
  const struct {
    const char* what;
    UnitPtr left;
    UnitPtr right;
    bool equal;
  } cases[] = {
      {"same kind and value", Dword(5), Dword(5), true},
      {"kinds differ", Dword(5), Qword(5), false},
      {"nil is no empty composite", Nil(), Composite(), false},
      {"signed zeros", Double(0.0), Double(-0.0), true},
      {"NaN equals nothing", Double(kNaN), Double(kNaN), false},
      {"strings by code unit", String(u"abc"), String(u"ABC"), false},
      {"empty strings", String(u""), String(u""), true},
      {"empty blobs", BlobUnit({}), BlobUnit({}), true},
      {"blobs differ in the last byte", BlobUnit({1, 2}), BlobUnit({1, 3}), false},
      {"guids by bytes", GuidUnit({1, 2, 3, {4}}), GuidUnit({1, 2, 3, {5}}), false},
      {"errors by their order, not their messages",
       ErrorUnit(Number::Make(5, u"a", 1, ERROR_LOCATION)),
       ErrorUnit(Number::Make(5, u"b", 1, ERROR_LOCATION)), true},
      {"errors by their fields", ErrorUnit(Number::Make(5, u"a", 1, ERROR_LOCATION)),
       ErrorUnit(Number::Make(5, u"a", 2, ERROR_LOCATION)), false},
      {"arrays of different lengths", Array({Dword(1), Dword(2)}),
       Array({Dword(1), Dword(2), Dword(3)}), false},
      {"arrays in order", Array({Dword(1), Dword(2)}), Array({Dword(2), Dword(1)}), false},
      {"arrays equal", Array({Dword(1), Nil()}), Array({Dword(1), Nil()}), true},
      {"a property more", Composite({{"x", Dword(1)}}), Composite({{"x", Dword(1)}, {"y", Nil()}}),
       false},
      {"composites equal", Composite({{"x", Dword(1)}, {"y", Nil()}}),
       Composite({{"y", Nil()}, {"x", Dword(1)}}), true},
      {"an extra trait", WithTrait(Dword(1), "A", Dword(1)), Dword(1), false},
      {"trait multiplicity does not count",
       WithTrait(WithTrait(Dword(1), "A", Dword(1)), "A", Dword(1)),
       WithTrait(Dword(1), "A", Dword(1)), true},
      {"traits matched by value", WithTrait(WithTrait(Nil(), "A", Dword(1)), "A", Dword(2)),
       WithTrait(WithTrait(Nil(), "A", Dword(2)), "A", Dword(1)), true},
      {"trait values differ", WithTrait(Nil(), "A", Dword(1)), WithTrait(Nil(), "A", Dword(2)),
       false},
      {"traits inside items count", Array({WithTrait(Dword(1), "A", Nil())}), Array({Dword(1)}),
       false},
      {"traits inside properties count", Composite({{"x", WithTrait(Nil(), "Nil", Nil())}}),
       Composite({{"x", Nil()}}), false},
      {"a unit without value equals nothing", NoValue(), NoValue(), false},
      {"nor a unit with one", NoValue(), Nil(), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AreUnitsEqual(*c.left, *c.right), c.equal) << c.what;
    EXPECT_EQ(AreUnitsEqual(*c.right, *c.left), c.equal) << c.what << " reversed";
  }
}

TEST(AreUnitsEqualTest, AUnitEqualsItselfWithoutBeingRead) {
  const UnitPtr nan = WithTrait(Double(kNaN), "A", Double(kNaN));
  EXPECT_TRUE(AreUnitsEqual(*nan, *nan));
  const UnitPtr none = NoValue();
  EXPECT_TRUE(AreUnitsEqual(*none, *none));
}

TEST(AreValuesEqualTest, OwnTraitsAreNotLookedAt) {
  const UnitPtr left = WithTrait(Dword(1), "A", Nil());
  const UnitPtr right = Dword(1);
  EXPECT_TRUE(AreValuesEqual(*left, *right));
  EXPECT_FALSE(AreUnitsEqual(*left, *right));
  EXPECT_TRUE(AreTraitsIncluded(*right, *left));
  EXPECT_FALSE(AreTraitsIncluded(*left, *right));
}

}  // namespace
}  // namespace Mek::Util
