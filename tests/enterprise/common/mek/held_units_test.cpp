// Tests that equality and order answer the same for in-memory units, read through their
// holders, as for other implementations of the unit interfaces, read through the walks.
#include "enterprise/common/mek/held_units.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/common/error.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/unit_compare.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/view_unit_factory.h"
#include "tests/enterprise/common/mek/in_memory_units.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek {
namespace {

using namespace Test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Trees that differ in every way equality and order look at. Traits are added in name order
// and composites listed in name order, so that every implementation walks them alike.
std::vector<UnitPtr> Trees() {
  std::vector<UnitPtr> trees;
  auto add = [&](UnitPtr tree) { trees.push_back(std::move(tree)); };
  add(Nil());
  add(Bool(true));
  add(Dword(1));
  add(Dword(2));
  add(Qword(1));
  add(Double(0.0));
  add(Double(-0.0));
  add(Double(kNaN));
  add(String(u""));
  add(String(u"ab"));
  add(String(u"b"));
  add(String(u"\u0100"));
  add(String(u"\u00FF"));
  add(BlobUnit({1, 2}));
  add(BlobUnit({1}));
  add(GuidUnit(Common::Guid{0x80000000, 0, 0, {}}));
  add(GuidUnit(Common::Guid{1, 0, 0, {}}));
  add(ErrorUnit(Common::Error(0x40011, ERROR_LOCATION)));
  add(ErrorUnit(Common::Error(0xFA000A, ERROR_LOCATION)));
  add(Array());
  add(Array({Dword(1)}));
  add(Array({Dword(1), Dword(2)}));
  add(Array({Dword(2), Dword(1)}));
  add(Array({Double(kNaN)}));
  add(Array({WithTrait(Nil(), "A", Dword(1))}));
  add(Composite());
  add(Composite({{"", Nil()}}));
  add(Composite({{"a", Dword(1)}}));
  add(Composite({{"a", Dword(2)}}));
  add(Composite({{"a", Dword(1)}, {"b", Dword(1)}}));
  add(Composite({{"a", Dword(9)}, {"b", Dword(0)}}));
  add(Composite({{"a", Dword(1)}, {"c", Dword(0)}}));
  add(Composite({{"a", Dword(1)}, {"b", Dword(0)}, {"d", Dword(0)}}));
  add(Composite({{"b", Dword(0)}}));
  add(Composite({{"a", WithTrait(Dword(1), "X", Nil())}}));
  add(Composite({{"a", Composite({{"x", Array({Nil()})}})}}));
  add(Composite({{"a", Composite({{"x", Array({Dword(0)})}})}}));
  add(Composite({{"long-name-1", Dword(1)}}));
  add(Composite({{"long-name-2", Dword(1)}}));
  add(Composite({{"long-name", Dword(1)}}));
  add(WithTrait(Dword(1), "X", Nil()));
  add(WithTrait(Dword(1), "X", Dword(1)));
  add(WithTrait(WithTrait(Dword(1), "X", Dword(1)), "X", Dword(2)));
  add(WithTrait(Dword(1), "Y", Nil()));
  add(WithTrait(Composite({{"a", Dword(1)}}), "Is", String(u"A")));
  return trees;
}

std::vector<UnitPtr> CopiesInto(const std::vector<UnitPtr>& trees,
                                const Construction::UnitFactory& factory) {
  std::vector<UnitPtr> copies;
  for (const UnitPtr& tree : trees) copies.push_back(Util::CopyUnit(*tree, factory));
  return copies;
}

TEST(HeldUnitsTest, InMemoryUnitsAnswerAsUnitsOfOtherFactories) {
  const std::vector<UnitPtr> trees = Trees();
  // Distinct objects on both sides, so that no answer comes from the identity test.
  const std::vector<UnitPtr> others = CopiesInto(trees, Mek::Test::Factory());
  const std::vector<UnitPtr> memory = CopiesInto(trees, *GetInMemoryUnitFactory());
  const std::vector<UnitPtr> memoryOthers = CopiesInto(trees, *GetInMemoryUnitFactory());
  const std::vector<UnitPtr> host = CopiesInto(trees, *GetViewUnitFactory());
  for (std::size_t i = 0; i < trees.size(); ++i) {
    for (std::size_t j = 0; j < trees.size(); ++j) {
      const std::int32_t order = Util::Compare(*trees[i], *others[j]);
      const bool equal = Util::AreUnitsEqual(*trees[i], *others[j]);
      const struct {
        const char* what;
        const View::Unit& left;
        const View::Unit& right;
      } pairs[] = {{"in-memory", *memory[i], *memoryOthers[j]},
                   {"in-memory and test", *memory[i], *others[j]},
                   {"test and in-memory", *trees[i], *memory[j]},
                   {"host and in-memory", *host[i], *memory[j]}};
      for (const auto& pair : pairs) {
        const std::string where =
            std::string(pair.what) + " " + std::to_string(i) + ", " + std::to_string(j);
        EXPECT_EQ(Util::Compare(pair.left, pair.right), order) << where;
        EXPECT_EQ(Util::Less(pair.left, pair.right), order < 0) << where;
        EXPECT_EQ(Util::AreUnitsEqual(pair.left, pair.right), equal) << where;
      }
    }
  }
}

// An in-memory composite may hold properties of another implementation; their values are
// read through the interfaces.
TEST(HeldUnitsTest, ForeignPropertiesInAnInMemoryCompositeAreReadThroughTheInterfaces) {
  const Construction::UnitFactory& memory = *GetInMemoryUnitFactory();
  UnitPtr mixed = memory.CreateComposite();
  Build::CompositeOf(*mixed).Set(Mek::Test::Factory().CreateProperty("a", Dword(1)));
  Build::CompositeOf(*mixed).Set(memory.CreateProperty("b", memory.CreateDword(2)));
  const struct {
    UnitPtr other;
    std::int32_t order;
  } cases[] = {{Composite({{"a", Dword(1)}, {"b", Dword(2)}}), 0},
               {Composite({{"a", Dword(2)}, {"b", Dword(2)}}), -1},
               {Composite({{"a", Dword(1)}, {"b", Dword(1)}}), 1}};
  for (const auto& c : cases) {
    const UnitPtr other = Util::CopyUnit(*c.other, memory);
    EXPECT_EQ(Util::Compare(*mixed, *other), c.order);
    EXPECT_EQ(Util::Compare(*other, *mixed), -c.order);
    EXPECT_EQ(Util::AreUnitsEqual(*mixed, *other), c.order == 0);
  }
}

}  // namespace
}  // namespace Mek
