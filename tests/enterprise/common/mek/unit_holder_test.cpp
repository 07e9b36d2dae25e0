// Tests of the holder of a private copy of a unit.
#include "enterprise/common/mek/unit_holder.h"

#include <gtest/gtest.h>

#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/utils.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek::View {
namespace {

namespace Units = ::Mek::Test;

TEST(SafeUnitHolderTest, CopyOutlivesAndIgnoresTheCallersUnit) {
  Units::UnitPtr unit = Units::WithTrait(Units::Composite({{"a", Units::Array({Units::Dword(1)})}}),
                                         "Is", Units::String(u"X"));
  const Units::UnitPtr snapshot = Util::CopyUnit(*unit, Units::Factory());
  SafeUnitHolder holder(*unit);
  const SafeUnitHolder shared = holder;
  EXPECT_EQ(&shared.GetUnit(), &holder.GetUnit());
  EXPECT_NE(&holder.GetUnit(), unit.get());

  Util::AddProperty(*unit, "b", Units::Nil(), Units::Factory());
  Util::RemoveTrait(*unit, "Is");
  unit.reset();
  holder = SafeUnitHolder(*snapshot);  // the old copy lives on in `shared`
  EXPECT_TRUE(Util::AreUnitsEqual(shared.GetUnit(), *snapshot));
  EXPECT_NO_THROW(shared.Validate());
}

}  // namespace
}  // namespace Mek::View
