// Tests of the mutable data accessor: chains of lookups and the failure without a unit.
#include "enterprise/common/mek/data_accessor.h"

#include <gtest/gtest.h>

#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/utils.h"
#include "tests/enterprise/common/mek/in_memory_units.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek {
namespace {

namespace Units = ::Mek::Test;

constexpr char kMutableFile[] = "data_accessor";

// This has the same two ways to step as a read-only record: a property of a composite, and an
// array of pairs matched by "first".
Units::UnitPtr Record() {
  return Units::Composite({{"a", Units::Composite({{"b", Units::Dword(1)}})},
                           {"m", Units::Array({Units::Composite({{"first", Units::String(u"k2")},
                                                                 {"second", Units::Dword(7)}})})},
                           {"s", Units::String(u"t")}});
}

TEST(DataAccessorTest, StepsToMutableUnitsAndFailsWithoutOne) {
  Units::UnitPtr record = Record();
  // The accessor is given a raw pointer, so `record` has to stay alive for as long as the accessor
  // and the units it hands out are in use.
  const DataAccessor root(record.get());
  Construction::Unit& b = root["a"]["b"].GetUnit();
  // Addresses are compared, not values, because an edit through the accessor must reach the unit
  // stored in the record and not a copy.
  EXPECT_EQ(&b, &Util::FindProperty(Util::FindProperty(*record, "a")->GetValue(), "b")->GetValue());
  EXPECT_EQ(Build::Text(root["m"]["k2"].GetUnit()), "7");

  const DataAccessor none(nullptr);
  EXPECT_FALSE(none.IsValid());
  // Stepping from an accessor without a unit gives another one without a unit and does not raise,
  // and so does stepping into the string "s". Only asking for the unit raises.
  EXPECT_FALSE(none["a"].IsValid());
  EXPECT_FALSE(root["s"]["a"].IsValid());
  // The tag is the file's base plus the raising line, so the two 70s belong together.
  const Build::ErrorSite site{kDataAccessorNoUnitErrorCode, kMutableFile, "EnsureUnitIsValid", 70,
                              Common::Detail::FileLineTagBase(kMutableFile) + 70};
  Build::ExpectModuleError([&] { root["x"].GetUnit(); }, site);
  try {
    none.EnsureUnitIsValid();
  } catch (const ModuleError& error) {
    EXPECT_EQ(error.GetMessage(), u"The data accessor designates no unit.");
  }
}

}  // namespace
}  // namespace Mek
