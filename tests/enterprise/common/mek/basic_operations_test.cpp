// Tests of the array operations and of the checked unit factory.
#include "enterprise/common/mek/basic_operations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/view_unit_factory.h"
#include "host/mek/test_control.h"
#include "tests/enterprise/common/mek/in_memory_units.h"

namespace Mek {
namespace {

using Build::AddTrait;
using Build::ItemTexts;
using Build::UnitPtr;
using Strings = std::vector<std::string>;

// Runs the free functions on arrays against real arrays and against units of other kinds, where
// they differ in strictness. Appending, item access, size and the contains checks answer a unit
// that is no array with no effect, null, zero or false, while iterating and asking for the array
// value raise. A bad index on a real array raises too. The last test covers the factory accessor,
// which accepts a null pointer at construction and complains when the factory is taken.
const Construction::UnitFactory& Memory() { return *GetInMemoryUnitFactory(); }

// An array of the dwords 1, 2 and 3, the second with the trait "T".
UnitPtr OneTwoThree() {
  UnitPtr array = Memory().CreateArray();
  for (std::uint32_t i = 1; i <= 3; ++i) {
    UnitPtr item = Memory().CreateDword(i);
    // Only the second item gets a trait, which lets the contains tests tell a comparison of whole
    // units from one of values.
    if (i == 2) AddTrait(Memory(), *item, "T", Memory().CreateNil());
    AppendArrayItem(*array, std::move(item));
  }
  return array;
}

TEST(ArrayOperations, AppendGrowsArraysAndDropsTheItemElsewhere) {
  const UnitPtr array = OneTwoThree();
  EXPECT_EQ(ItemTexts(*array), (Strings{"1", "2", "3"}));

  // Items come from the host's factory because its live objects can be counted, which makes the
  // destruction of a dropped item visible.
  const Construction::UnitFactory& host = *GetViewUnitFactory();
  const std::int64_t before = HostTest::GetLiveMekObjectCount();
  const UnitPtr others[] = {Memory().CreateComposite(), Memory().CreateString(u"s")};
  for (const UnitPtr& other : others) {
    AppendArrayItem(*other, host.CreateDword(9));
    // The append took ownership, so a unit that cannot hold the item must destroy it; a count one
    // higher would mean a leak.
    EXPECT_EQ(HostTest::GetLiveMekObjectCount(), before);
    EXPECT_EQ(GetArraySize(*other), 0u);
  }
}

TEST(ArrayOperations, ItemsByIndexAndSize) {
  const UnitPtr array = OneTwoThree();
  ASSERT_NE(GetArrayItem(*array, 2), nullptr);
  EXPECT_EQ(Build::Text(*GetArrayItem(*array, 2)), "3");
  // The mutable and the reading access give the same object, not a copy.
  EXPECT_EQ(GetMutableArrayItem(*array, 0), GetArrayItem(*array, 0));
  EXPECT_EQ(GetArraySize(*array), 3u);
  EXPECT_EQ(GetArraySize(*Memory().CreateArray()), 0u);

  // 3 is the first index past the end. 1 << 32 would turn into 0 if the index were cut to 32 bits,
  // and would then wrongly find the first item.
  for (std::uint64_t index : {std::uint64_t{3}, std::uint64_t{1} << 32}) {
    try {
      GetArrayItem(*array, index);
      ADD_FAILURE() << index;
    } catch (const ModuleError& error) {
      EXPECT_EQ(error.GetCode(), 0xFA000Fu);
    }
    EXPECT_THROW(GetMutableArrayItem(*array, index), ModuleError);
  }
  const UnitPtr text = Memory().CreateString(u"s");
  // On a unit that is no array the index does not matter: the answer is null, without the range
  // error.
  EXPECT_EQ(GetArrayItem(*text, 0), nullptr);
  EXPECT_EQ(GetMutableArrayItem(*text, 0), nullptr);
  EXPECT_EQ(GetArraySize(*text), 0u);
}

TEST(ArrayOperations, ContainsByUnitOrByValue) {
  const UnitPtr array = OneTwoThree();
  const UnitPtr plainTwo = Memory().CreateDword(2);
  const UnitPtr markedTwo = Memory().CreateDword(2);
  AddTrait(Memory(), *markedTwo, "T", Memory().CreateNil());
  const UnitPtr four = Memory().CreateDword(4);
  // The item 2 carries "T", so a plain 2 is not found as a unit but is found as a value. Only the
  // marked 2 matches as a whole unit.
  EXPECT_FALSE(ArrayContainsUnit(*array, *plainTwo));
  EXPECT_TRUE(ArrayContainsValue(*array, *plainTwo));
  EXPECT_TRUE(ArrayContainsUnit(*array, *markedTwo));
  EXPECT_FALSE(ArrayContainsValue(*array, *four));
  EXPECT_FALSE(ArrayContainsValue(*Memory().CreateArray(), *four));
  // The unit is compared with itself here, yet the answer is false because it is not an array.
  EXPECT_FALSE(ArrayContainsValue(*four, *four));
}

TEST(ArrayOperations, ForEachStopsAndRejectsOtherKinds) {
  const UnitPtr array = OneTwoThree();
  int seen = 0;
  // Counts and decides at once: the second call returns true and stops the iteration before the
  // third item.
  auto count = [&seen](const View::Unit&) { return ++seen == 2; };
  auto processor = MakeItemProcessor<const View::Unit>(count);
  ForEachArrayItem(*array, processor);
  EXPECT_EQ(seen, 2);

  const UnitPtr composite = Memory().CreateComposite();
  bool asModuleError = false;
  // The inner handler would catch a ModuleError. The error expected here is a plain Common::Error,
  // which passes it by and reaches the outer handler, leaving the flag false.
  try {
    try {
      ForEachArrayItem(*composite, processor);
    } catch (const ModuleError&) {
      asModuleError = true;
    }
    ADD_FAILURE() << "no error";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), 0xFA000Au);
  }
  EXPECT_FALSE(asModuleError);
  // Still 2 from the first iteration: the processor was not called for the composite.
  EXPECT_EQ(seen, 2);
}

TEST(ArrayOperations, ArrayValueOfArraysOnly) {
  UnitPtr array = Memory().CreateArray();
  // The pointer refers to the array inside the unit, so the push below shows up when the unit
  // itself is read.
  Construction::ArrayValue* value = GetArrayValue(*array);
  ASSERT_NE(value, nullptr);
  value->PushBack(Memory().CreateDword(5));
  EXPECT_EQ(ItemTexts(*array), Strings{"5"});
  UnitPtr text = Memory().CreateString(u"s");
  EXPECT_THROW(GetArrayValue(*text), Common::Error);
}

TEST(BasicOperations, FactoryIsCheckedWhenTaken) {
  EXPECT_EQ(&Util::BasicOperations(&Memory()).GetUnitFactory(), &Memory());
  // Constructing with null succeeds. The error belongs to GetUnitFactory, so the object can exist
  // as long as no factory is taken from it.
  const Util::BasicOperations none(nullptr);
  constexpr char kFile[] = "basic_operations";
  Build::ExpectModuleError(
      [&] { none.GetUnitFactory(); },
      {0xFA0001, kFile, "GetUnitFactory", 57, Common::Detail::FileLineTagBase(kFile) + 57});
  try {
    none.GetUnitFactory();
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetMessage(), u"Unit factory is not defined");
  }
}

}  // namespace
}  // namespace Mek
