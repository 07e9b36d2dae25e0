// Tests of the host's own units, where the copies across the boundary do not reach them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/item_processor.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/view_unit_factory.h"
#include "host/mek/test_control.h"
#include "tests/enterprise/common/mek/in_memory_units.h"

namespace Mek {
namespace {

using Build::ArrayOf;
using Build::CompositeOf;
using Build::ItemTexts;
using Build::PropertyNames;
using Build::TraitTexts;
using Build::UnitPtr;
using Strings = std::vector<std::string>;

const Construction::UnitFactory& Host() { return *GetViewUnitFactory(); }

std::uint32_t CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Common::Error& error) {
    return error.GetCode();
  }
  return 0;
}

TEST(HostUnits, ArraysCopyWhatTheyAreGivenAndCheckTheirIndexes) {
  const std::int64_t objects = HostTest::GetLiveMekObjectCount();
  {
    UnitPtr unit = Host().CreateArray();
    Construction::ArrayValue& array = ArrayOf(*unit);
    struct Ignore final : ItemProcessor<Construction::Unit> {
      bool Process(Construction::Unit&) override { return false; }
    } ignore;
    EXPECT_EQ(CodeOf([&] { array.Front(ignore); }), 0xFA000FU);
    EXPECT_EQ(CodeOf([&] { array.Insert(1, Host().CreateNil()); }), 0xFA000FU);
    EXPECT_EQ(CodeOf([&] { array.PushBack(UnitPtr()); }), 0xFA000BU);

    UnitPtr ours = GetInMemoryUnitFactory()->CreateDword(2);
    array.PushBack(*ours);
    array.PushFront(Host().CreateDword(1));
    array.Insert(2, *ours);
    array.Remove(1);
    array.PopFront();
    ours.reset();
    EXPECT_EQ(ItemTexts(*unit), (Strings{"2"}));
    EXPECT_EQ(CodeOf([&] { array.Remove(1); }), 0xFA000FU);
  }
  EXPECT_EQ(HostTest::GetLiveMekObjectCount(), objects);
}

TEST(HostUnits, CompositesKeepNameOrderAndTraitsKeepTheirAddsWithinAName) {
  UnitPtr unit = Host().CreateComposite();
  for (const char* name : {"b", "a", "B", "a"}) {
    Build::SetProperty(Host(), *unit, Name(std::string(name)), Host().CreateString(u"v"));
  }
  EXPECT_EQ(PropertyNames(*unit), (Strings{"B", "a", "b"}));
  PropertyEnumerator<Construction::Property> at = CompositeOf(*unit).Enumerate();
  Strings seen;
  for (; at.IsValid(); at.Next()) seen.emplace_back(at.Current().GetName().GetText());
  EXPECT_EQ(seen, PropertyNames(*unit));
  CompositeOf(*unit).Remove("a");
  EXPECT_EQ(PropertyNames(*unit), (Strings{"B", "b"}));

  Build::AddTrait(Host(), *unit, "Is", Host().CreateString(u"B"));
  Build::AddTrait(Host(), *unit, "ID", Host().CreateNil());
  Build::AddTrait(Host(), *unit, "Is", Host().CreateString(u"A"));
  EXPECT_EQ(TraitTexts(*unit), (Strings{"ID", "Is=B", "Is=A"}));
  EXPECT_EQ(unit->GetTraits().Remove("Is"), 2U);
  EXPECT_EQ(CodeOf([&] { unit->GetTraits().Add(nullptr); }), 0xFA000BU);
}

}  // namespace
}  // namespace Mek
