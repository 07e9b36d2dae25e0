// Tests of the lookup of keyed values in composites and in arrays of pairs.
#include "enterprise/common/mek/map_element.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/enterprise/common/mek/in_memory_units.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek {
namespace {

namespace Units = ::Mek::Test;

Units::UnitPtr Pair(Units::UnitPtr first, Units::UnitPtr second) {
  return Units::Composite({{"first", std::move(first)}, {"second", std::move(second)}});
}

// The text of the element found through both interfaces, which must agree; "null" for none.
std::string Lookup(Construction::Unit* unit, const Name& key) {
  const View::Unit* found = FindMapElement(static_cast<const View::Unit*>(unit), key);
  Construction::Unit* mutableFound = FindMapElement(unit, key);
  EXPECT_EQ(found, mutableFound) << key.GetText();
  return found ? Build::Text(*found) : "null";
}

TEST(MapElementTest, CompositesByNameArraysByFirstText) {
  Units::UnitPtr composite = Units::Composite({{"k", Units::Dword(3)}});
  Units::UnitPtr pairs = Units::Array({
      Units::Dword(9),                                  // no composite: skipped
      Units::Composite({{"second", Units::Dword(8)}}),  // no "first": skipped
      Pair(Units::String(u"k1"), Units::Dword(5)), Pair(Units::String(u"k2"), Units::Dword(7)),
      Pair(Units::String(u"\u00e4"), Units::Dword(4)),
      Pair(Units::Dword(1), Units::Dword(2)),  // reads as the empty text
  });
  Units::UnitPtr scalar = Units::String(u"k");
  const struct {
    Construction::Unit* unit;
    Name key;
    const char* found;
  } cases[] = {
      {composite.get(), "k", "3"},
      {composite.get(), "q", "null"},
      {pairs.get(), "k2", "7"},
      {pairs.get(), "k1", "5"},
      {pairs.get(), Name(std::string("\xC3\xA4")), "4"},
      {pairs.get(), "k", "null"},
      {pairs.get(), "", "2"},
      {scalar.get(), "k", "null"},
      {nullptr, "k", "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(Lookup(c.unit, c.key), c.found) << c.key.GetText();
}

TEST(MapElementTest, FirstMatchDecidesEvenWithoutSecond) {
  Units::UnitPtr pairs = Units::Array({Units::Composite({{"first", Units::String(u"k")}}),
                                       Pair(Units::String(u"k"), Units::Dword(4))});
  EXPECT_EQ(Lookup(pairs.get(), "k"), "null");
}

}  // namespace
}  // namespace Mek
