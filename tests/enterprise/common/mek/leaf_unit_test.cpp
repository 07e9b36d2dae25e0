// Tests of the search for the innermost unit along the first properties.
#include "enterprise/common/mek/leaf_unit.h"

#include <gtest/gtest.h>

#include "enterprise/common/mek/utils.h"
#include "tests/enterprise/common/mek/in_memory_units.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek {
namespace {

namespace Units = ::Mek::Test;

TEST(LeafUnitTest, FollowsTheFirstPropertyOfEachComposite) {
  Units::UnitPtr nested =
      Units::Composite({{"x", Units::Composite({{"z", Units::Dword(6)}, {"y", Units::Dword(5)}})},
                        {"w", Units::Composite()}});
  // "w" orders before "x": its empty composite is the leaf.
  EXPECT_EQ(&FindLeafUnit(*nested), &Util::FindProperty(*nested, "w")->GetValue());

  Units::UnitPtr chain =
      Units::Composite({{"x", Units::Composite({{"y", Units::Dword(5)}, {"z", Units::Dword(6)}})}});
  EXPECT_EQ(Build::Text(FindLeafUnit(*chain)), "5");

  Units::UnitPtr array = Units::Array({Units::Composite({{"a", Units::Dword(1)}})});
  EXPECT_EQ(&FindLeafUnit(*array), array.get());
  Units::UnitPtr empty = Units::Composite();
  EXPECT_EQ(&FindLeafUnit(*empty), empty.get());
}

}  // namespace
}  // namespace Mek
