// Tests of the fluent unit builder: chains, shared accumulators, and copies of units.
#include "enterprise/common/mek/fluent_unit_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/unit_printer.h"
#include "enterprise/common/mek/value_type_index.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek::Util {
namespace {

using namespace Test;

std::string Dump(const View::Unit& unit) {
  return Common::Utf16ToUtf8String(PrintUnit(unit).c_str());
}

const Construction::UnitFactory& InMemory() { return *GetInMemoryUnitFactory(); }

// Every kind, nested, with traits at each level.
UnitPtr RichUnit() {
  std::vector<UnitPtr> items = OneOfEachKind();
  items[kComposite] = Composite({{"B", WithTrait(Bool(true), "T", String(u"t"))}});
  return WithTrait(
      WithTrait(Composite({{"A", WithTrait(Dword(1), "Nil", Nil())},
                           {"E", ErrorUnit(Common::Error(0xE0001, u"e", 1, "a.cpp", "F", 1))},
                           {"L", ArrayOf(std::move(items))}}),
                "Is", String(u"Base")),
      "Is", String(u"Derived"));
}

TEST(FluentUnitBuilderTest, UnitOnAFreshPositionIsADeepCopy) {
  const UnitPtr source = RichUnit();
  const UnitPtr root = MakeUnitBuilder(InMemory()).Unit(*source).End().GetUnit();
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(AreUnitsEqual(*root, *source)) << Dump(*root);
  EXPECT_EQ(Dump(*root), Dump(*source));

  const UnitPtr holder =
      MakeUnitBuilder(InMemory()).Composite().Property("P").Unit(*source).End().End().GetUnit();
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(AreUnitsEqual(*holder, *Composite({{"P", RichUnit()}}))) << Dump(*holder);
}

TEST(FluentUnitBuilderTest, UnitOnAReenteredPropertyMergesIntoIt) {
  const FluentUnitBuilder builder = MakeUnitBuilder(InMemory())
                                        .Composite()
                                        .Property("P")
                                        .Composite()
                                        .Property("A")
                                        .DWord(0)
                                        .Trait("Nil")
                                        .Nil()
                                        .End()
                                        .End()
                                        .End();
  const UnitPtr root = builder.Property("P")
                           .Unit(*Composite({{"A", Dword(5)}, {"B", Dword(2)}}))
                           .End()
                           .End()
                           .GetUnit();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Dump(*root),
            Dump(*Composite(
                {{"P", Composite({{"A", WithTrait(Dword(5), "Nil", Nil())}, {"B", Dword(2)}})}})));
}

TEST(FluentUnitBuilderTest, EmptyStringIsAStringWithTheEmptyText) {
  const UnitPtr unit = MakeUnitBuilder(InMemory()).EmptyString().End().GetUnit();
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(GetValueTypeIndex(*unit), kString);
  EXPECT_TRUE(AreUnitsEqual(*unit, *String(u"")));
}

TEST(FluentUnitBuilderTest, CopiesOfOneBuilderShareOneTreeAndTwoBuildersDoNot) {
  const FluentUnitBuilder first = MakeUnitBuilder(InMemory());
  const FluentUnitBuilder copy = first;
  const FluentUnitBuilder other = MakeUnitBuilder(InMemory());
  first.Composite();
  copy.Property("X").DWord(1);
  other.DWord(2).End();
  first.End().End();
  const UnitPtr shared = copy.GetUnit();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(Dump(*shared), Dump(*Composite({{"X", Dword(1)}})));
  EXPECT_EQ(first.GetUnit(), nullptr);
  const UnitPtr separate = other.GetUnit();
  ASSERT_NE(separate, nullptr);
  EXPECT_EQ(Dump(*separate), Dump(*Dword(2)));
}

TEST(FluentUnitBuilderTest, SortingItemByTimeStamp) {
  const UnitPtr item = MakeUnitBuilder(InMemory())
                           .Composite()
                           .Property("ZarTimeStamp")
                           .SQWord(0)
                           .End()
                           .End()
                           .GetUnit();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(Dump(*item), Dump(*Composite({{"ZarTimeStamp", SQword(0)}})));
}

// A field declared as a copy of a nil unit made through the builder's own factory, then
// marked, as declarations of record types do.
TEST(FluentUnitBuilderTest, NilUnitCopiedIntoAFieldTakesTheFollowingMarker) {
  const FluentUnitBuilder builder = MakeUnitBuilder(InMemory());
  EXPECT_EQ(&builder.GetFactory(), &InMemory());
  const UnitPtr nil = builder.GetFactory().CreateNil();
  const UnitPtr root =
      builder.Composite().Property("F").Unit(*nil).Trait("Nil").Nil().End().End().End().GetUnit();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Dump(*root), Dump(*Composite({{"F", WithTrait(Nil(), "Nil", Nil())}})));
}

}  // namespace
}  // namespace Mek::Util
