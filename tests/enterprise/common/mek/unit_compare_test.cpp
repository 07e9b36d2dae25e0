// Tests of the three-way order of units.
#include "enterprise/common/mek/unit_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/unit_printer.h"
#include "enterprise/common/mek/value_type_index.h"
#include "tests/enterprise/common/mek/random_units.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek::Util {
namespace {

using namespace Test;

// Negating this constant gives a NaN of the other sign, which the cases use to require that two
// NaNs compare 0 whatever their sign bit.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Whatever is not passed stays zero, data3 and the first seven bytes of data4 included, so two
// results differ only in the named fields and a case can test the weight of one field alone.
Common::Guid GuidOf(std::uint32_t data1, std::uint16_t data2 = 0, std::uint8_t last = 0) {
  Common::Guid guid{};
  guid.data1 = data1;
  guid.data2 = data2;
  guid.data4[7] = last;
  return guid;
}

UnitPtr WithTraits(UnitPtr unit,
                   std::initializer_list<std::pair<const char*, std::uint32_t>> traits) {
  // The traits go in one by one in list order, and a repeated name or pair is passed on as it
  // stands. The cases about repeated traits depend on this.
  for (const auto& [name, value] : traits)
    unit = WithTrait(std::move(unit), Name(std::string(name)), Dword(value));
  return unit;
}

// The order is the exact result expected of Compare(left, right), so it must be -1, 0 or 1 and not
// just any number of the right sign.
struct OrderCase {
  const char* what;
  UnitPtr left;
  UnitPtr right;
  std::int32_t order;
};

std::vector<OrderCase> OrderCases() {
  std::vector<OrderCase> cases;
  auto add = [&](const char* what, UnitPtr left, UnitPtr right, std::int32_t order) {
    cases.push_back({what, std::move(left), std::move(right), order});
  };
  // The values alone would say the opposite, since 5 is greater than 3. The kind has to be settled
  // before a value is read.
  add("kind first: dword 5 before qword 3", Dword(5), Qword(3), -1);
  add("string after blob", String(u"a"), BlobUnit({0xFF}), 1);
  add("nil before boolean", Nil(), Bool(false), -1);
  add("array before composite", Array({Dword(9)}), Composite(), -1);
  add("false before true", Bool(false), Bool(true), -1);
  // Read as an unsigned byte, -1 would be 255 and come after 1.
  add("sbytes signed", Factory().CreateSByte(-1), Factory().CreateSByte(1), -1);
  // Read as signed, ~0ULL would be -1 and come before 0.
  add("qwords unsigned", Qword(~0ULL), Qword(0), 1);
  add("sqwords signed", SQword(-1), SQword(0), -1);
  add("equal numbers", SDword(-7), SDword(-7), 0);
  // The two zeros have different bits but are equal as numbers, so an order by bit pattern would
  // fail here.
  add("zero signs", Double(-0.0), Double(0.0), 0);
  add("NaN after numbers", Double(1.0), Double(kNaN), -1);
  add("NaN after infinity", Double(kInf), Double(kNaN), -1);
  add("NaN equal to NaN", Double(kNaN), Double(-kNaN), 0);
  // The code unit of B is 0x42 and that of a is 0x61. An order that ignores case would put a
  // first.
  add("strings by code unit", String(u"B"), String(u"a"), -1);
  add("a prefix first", String(u"a"), String(u"ab"), -1);
  add("the empty string first", String(u""), String(u"\u0001"), -1);
  // U+10000 is stored as the pair 0xD800 0xDC00. Its first unit is below 0xFFFF, so the larger
  // code point comes first when code units are compared.
  add("no surrogate handling", String(u"\uFFFF"), String(u"\U00010000"), 1);
  add("the empty blob first", BlobUnit({}), BlobUnit({0x00}), -1);
  add("a longer blob after", BlobUnit({1, 2}), BlobUnit({1}), 1);
  add("blob bytes unsigned", BlobUnit({0xFF}), BlobUnit({0x00}), 1);
  add("guid first field unsigned", GuidUnit(GuidOf(0x80000000)), GuidUnit(GuidOf(1)), 1);
  add("guid second field", GuidUnit(GuidOf(1, 2)), GuidUnit(GuidOf(1, 1)), 1);
  add("guid last byte", GuidUnit(GuidOf(1, 1, 1)), GuidUnit(GuidOf(1, 1, 2)), -1);
  add("error codes", ErrorUnit(Common::Error(0x40011, ERROR_LOCATION)),
      ErrorUnit(Common::Error(0xFA000A, ERROR_LOCATION)), -1);
  // One item against two decides before the items are looked at, although 9 is greater than 1.
  add("arrays by count first", Array({Dword(9)}), Array({Dword(1), Dword(1)}), -1);
  add("arrays by the first differing item", Array({Dword(1), Dword(2)}),
      Array({Dword(1), Dword(3)}), -1);
  add("empty arrays", Array(), Array(), 0);
  // The left side has two properties and the right side one, which outweighs the pair "a", where 1
  // against 2 would give -1.
  add("a property more decides", Composite({{"a", Dword(1)}, {"b", Dword(1)}}),
      Composite({{"a", Dword(2)}}), 1);
  add("first one-sided names", Composite({{"a", Dword(1)}}), Composite({{"b", Dword(0)}}), -1);
  // Both sides have two properties and share "a", which leaves "c" against "b" and gives 1. The
  // values of "a", 1 against 9, would give -1 but are only reached when the names are the same.
  add("one-sided names after pairs", Composite({{"a", Dword(1)}, {"c", Dword(0)}}),
      Composite({{"a", Dword(9)}, {"b", Dword(0)}}), 1);
  add("fewer properties first", Composite({{"c", Nil()}}), Composite({{"a", Nil()}, {"c", Nil()}}),
      -1);
  add("a differing value", Composite({{"a", Dword(2)}}), Composite({{"a", Dword(1)}}), 1);
  // The names match, so the values are compared from the first name on: 2 against 1 at "a"
  // decides, and "b" with 0 against 5 is not asked.
  add("values in name order", Composite({{"a", Dword(2)}, {"b", Dword(0)}}),
      Composite({{"a", Dword(1)}, {"b", Dword(5)}}), 1);
  add("a property named empty is a property", Composite({{"", Nil()}}), Composite(), 1);
  add("equal composites", Composite({{"a", Array({Nil()})}}), Composite({{"a", Array({Nil()})}}),
      0);
  add("a trait only on the right", Dword(1), WithTraits(Dword(1), {{"X", 0}}), -1);
  add("trait values", WithTraits(Nil(), {{"A", 1}}), WithTraits(Nil(), {{"A", 2}}), -1);
  // A=1 is on both sides and cancels out. That leaves B against C.
  add("first one-sided trait names", WithTraits(Nil(), {{"A", 1}, {"B", 1}}),
      WithTraits(Nil(), {{"A", 1}, {"C", 1}}), -1);
  add("fewer traits first", WithTraits(Nil(), {{"A", 5}, {"A", 3}}), WithTraits(Nil(), {{"A", 4}}),
      1);
  // No trait is shared and the counts are equal, so the least values left under A are compared, 3
  // against 4. Taking the traits as they were added would compare 5 with 4 and give 1.
  add("least value of the first one-sided name", WithTraits(Nil(), {{"A", 5}, {"A", 3}}),
      WithTraits(Nil(), {{"A", 4}, {"A", 9}}), -1);
  // Counted with the repetition, three traits against two would give 1. Counted once, both sides
  // have two, and B before C gives -1.
  add("equal traits of one name count once", WithTraits(Nil(), {{"A", 1}, {"A", 1}, {"B", 1}}),
      WithTraits(Nil(), {{"A", 1}, {"C", 1}}), -1);
  add("equal trait sets", WithTraits(Nil(), {{"A", 1}, {"B", 2}}),
      WithTraits(Nil(), {{"A", 1}, {"B", 2}}), 0);
  // The values 1 and 2 differ, so it does not matter that only the left side has a trait.
  add("values before traits", WithTraits(Dword(1), {{"Z", 1}}), Dword(2), -1);
  add("traits of items", Array({WithTraits(Nil(), {{"A", 1}})}), Array({Nil()}), 1);
  add("no value after every kind", NoValue(), Composite(), 1);
  add("two units without value", NoValue(), NoValue(), 0);
  return cases;
}

// Each case also through in-memory copies, which the holders' fast paths read.
TEST(CompareTest, OrderOfKindsValuesContainersAndTraits) {
  const Construction::UnitFactory& memory = *GetInMemoryUnitFactory();
  for (const OrderCase& c : OrderCases()) {
    EXPECT_EQ(Compare(*c.left, *c.right), c.order) << c.what;
    EXPECT_EQ(Compare(*c.right, *c.left), -c.order) << c.what << " reversed";
    // Less has to agree with the sign of Compare in both directions. For a case of order 0 both
    // calls must therefore be false.
    EXPECT_EQ(Less(*c.left, *c.right), c.order < 0) << c.what;
    EXPECT_EQ(Less(*c.right, *c.left), c.order > 0) << c.what << " reversed";
    // Only units with a value can be copied.
    if (GetValueTypeIndex(*c.left) == kNoValue || GetValueTypeIndex(*c.right) == kNoValue) {
      continue;
    }
    const UnitPtr left = CopyUnit(*c.left, memory);
    const UnitPtr right = CopyUnit(*c.right, memory);
    EXPECT_EQ(Compare(*left, *right), c.order) << c.what << " in memory";
    EXPECT_EQ(Compare(*right, *left), -c.order) << c.what << " in memory, reversed";
  }
}

TEST(CompareTest, AUnitIsEqualToItself) {
  // Each unit is compared with the very same object. The NaN is here because the == of doubles
  // would deny that it equals itself.
  for (const UnitPtr& unit : {Double(kNaN), NoValue(), WithTraits(Composite(), {{"A", 1}})}) {
    EXPECT_EQ(Compare(*unit, *unit), 0);
    EXPECT_FALSE(Less(*unit, *unit));
  }
}

// Less must be a strict weak order for sorted trait sets: the order of every triple of
// samples is consistent, NaN included.
TEST(CompareTest, OrderIsTotalAndTransitive) {
  std::vector<UnitPtr> samples;
  // Two NaNs and two zeros give distinct samples that compare 0, so the checks below also run
  // through steps of order 0.
  for (double d : {kNaN, -kInf, -0.0, 0.0, 1.0, kInf, -kNaN}) samples.push_back(Double(d));
  for (std::uint32_t v : {0u, 1u, 2u}) {
    samples.push_back(Dword(v));
    samples.push_back(WithTraits(Dword(v), {{"A", v}}));
    samples.push_back(WithTraits(Dword(1), {{"A", v}, {"B", 1}}));
    samples.push_back(Composite({{"a", Dword(v)}}));
    // For v = 0 the names are b and c, otherwise a and c, so some of these pairs are decided by a
    // name and others by the value of "c".
    samples.push_back(Composite({{v == 0 ? Name("b") : Name("a"), Dword(1)}, {"c", Dword(v)}}));
  }
  samples.push_back(Composite());
  samples.push_back(NoValue());
  for (const UnitPtr& a : samples) {
    for (const UnitPtr& b : samples) {
      const std::int32_t ab = Compare(*a, *b);
      ASSERT_EQ(ab, -Compare(*b, *a));
      for (const UnitPtr& c : samples) {
        // Two steps that do not go up must not go up together, and if one of them goes down, the
        // whole must go down. When both steps are 0, the triple read backwards gives the other
        // bound, so a and c must compare 0 too.
        if (ab <= 0 && Compare(*b, *c) <= 0) {
          ASSERT_LE(Compare(*a, *c), 0);
          if (ab < 0 || Compare(*b, *c) < 0) {
            ASSERT_LT(Compare(*a, *c), 0);
          }
        }
      }
    }
  }
}

TEST(CompareTest, NaNSortsAfterNumbersAndStaysApartFromThem) {
  std::vector<UnitPtr> units;
  for (double d : {kNaN, 1.0, kNaN, -kInf, 0.0}) units.push_back(Double(d));
  // With the < of doubles a NaN would be equivalent to every number while the numbers differ among
  // themselves, which breaks what std::sort requires of its comparison.
  std::sort(units.begin(), units.end(),
            [](const UnitPtr& a, const UnitPtr& b) { return Less(*a, *b); });
  // The sorted order is -infinity, 0.0, 1.0, NaN, NaN.
  EXPECT_EQ(Compare(*units[0], *Double(-kInf)), 0);
  EXPECT_EQ(Compare(*units[2], *Double(1.0)), 0);
  EXPECT_EQ(Compare(*units[3], *Double(kNaN)), 0);
  EXPECT_EQ(Compare(*units[4], *Double(kNaN)), 0);
  // A trait "A"=NaN and "A"=1.0 are not equivalent, so a sorted set keeps both.
  EXPECT_TRUE(Less(*Double(1.0), *Double(kNaN)));
}

// Units that an order by one-sided names alone puts in a cycle: {b} after {a, c} after {c}
// after {b}, as composites and as trait sets.
std::vector<UnitPtr> NameCycles() {
  // All values are nil, so only names and counts can decide. Comparing the counts first breaks the
  // cycle: {b} and {c} have one name each and come before {a, c}, and b comes before c.
  std::vector<UnitPtr> units;
  units.push_back(Composite({{"b", Nil()}}));
  units.push_back(Composite({{"a", Nil()}, {"c", Nil()}}));
  units.push_back(Composite({{"c", Nil()}}));
  units.push_back(WithTrait(Nil(), "b", Nil()));
  units.push_back(WithTrait(WithTrait(Nil(), "a", Nil()), "c", Nil()));
  units.push_back(WithTrait(Nil(), "c", Nil()));
  return units;
}

std::string Dump(const View::Unit& unit) {
  std::ostringstream out;
  PrintUnitToStream(unit, "", out, false);
  return out.str();
}

// Pools of units, each unit in two forms: of the test factory, read through the walks, and
// in-memory, read through the holders' fast paths. Every pair must answer alike in all
// forms, compare 0 exactly when equal and antisymmetrically; every triple of a pool must
// be ordered transitively, the equivalence of units that compare 0 included.
TEST(CompareTest, RandomUnitsAreInAStrictWeakOrderThatAgreesWithEquality) {
  constexpr std::size_t kPools = 10;
  constexpr std::size_t kPoolSize = 16;  // 10 * 16^3 = 40960 triples
  const Construction::UnitFactory& memory = *GetInMemoryUnitFactory();
  for (std::size_t pool = 0; pool < kPools; ++pool) {
    std::vector<UnitPtr> tests = pool == 0 ? NameCycles() : std::vector<UnitPtr>();
    while (tests.size() < kPoolSize) {
      // The number is different for each place in each pool, because places stay below 100: place
      // 7 of pool 3 gives 307.
      tests.push_back(RandomUnit(Factory(), static_cast<std::uint32_t>(pool * 100 + tests.size())));
    }
    std::vector<UnitPtr> memories;
    for (const UnitPtr& unit : tests) memories.push_back(CopyUnit(*unit, memory));

    // Keeping the 256 results of a pool lets its 4096 triples be checked by lookup, without
    // calling Compare again.
    std::int32_t order[kPoolSize][kPoolSize];
    for (std::size_t i = 0; i < kPoolSize; ++i) {
      for (std::size_t j = 0; j < kPoolSize; ++j) {
        const std::string where =
            "pool " + std::to_string(pool) + ": " + Dump(*tests[i]) + " against " + Dump(*tests[j]);
        order[i][j] = Compare(*tests[i], *memories[j]);
        ASSERT_EQ(Compare(*memories[i], *tests[j]), order[i][j]) << where;
        ASSERT_EQ(Compare(*memories[i], *memories[j]), order[i][j]) << where;
        ASSERT_EQ(Compare(*tests[i], *tests[j]), order[i][j]) << where;
        // This agreement can only be asked of units without NaN, because Compare gives 0 for two
        // NaNs while equality refuses them.
        ASSERT_EQ(AreUnitsEqual(*tests[i], *memories[j]), order[i][j] == 0) << where;
        ASSERT_EQ(AreUnitsEqual(*memories[i], *memories[j]), order[i][j] == 0) << where;
        ASSERT_EQ(AreUnitsEqual(*tests[i], *tests[j]), order[i][j] == 0) << where;
      }
    }
    for (std::size_t a = 0; a < kPoolSize; ++a) {
      for (std::size_t b = 0; b < kPoolSize; ++b) {
        ASSERT_EQ(order[a][b], -order[b][a]) << Dump(*tests[a]) << " against " << Dump(*tests[b]);
        for (std::size_t c = 0; c < kPoolSize; ++c) {
          if (order[a][b] > 0 || order[b][c] > 0) continue;
          // Both steps are 0 or less here, so the smaller one is the bound: steps of -1 and 0
          // demand a result below 0, while two steps of 0 allow 0.
          const std::int32_t least = std::min(order[a][b], order[b][c]);
          ASSERT_LE(order[a][c], least)
              << Dump(*tests[a]) << " to " << Dump(*tests[b]) << " to " << Dump(*tests[c]);
        }
      }
    }
  }
}

}  // namespace
}  // namespace Mek::Util
