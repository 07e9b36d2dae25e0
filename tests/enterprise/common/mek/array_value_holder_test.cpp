// Tests of the in-memory array: range checks, null units, pops and copying adds.
#include "enterprise/common/mek/array_value_holder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/item_processor.h"
#include "enterprise/common/mek/view_unit_factory.h"
#include "host/mek/test_control.h"
#include "tests/enterprise/common/mek/in_memory_units.h"

namespace Mek {
namespace {

using Build::ArrayOf;
using Build::ItemTexts;
using Build::UnitPtr;
using Strings = std::vector<std::string>;

// Exercises the in-memory array through its construction interface: which indexes and units it
// refuses, how it behaves when emptied, and who owns what is added. The failure tests build a
// small array, run one bad call on it and then read the item texts back, so every refusal is also
// shown to leave the content as it was. The later tests cover insertion order, the independence of
// copied items from their source, and early exit from iteration.
const Construction::UnitFactory& Factory() { return *GetInMemoryUnitFactory(); }

constexpr char kFile[] = "enterprise/common/mek/array_value_holder";
// The line number enters twice, once as the line and once added to the tag base computed from the
// path. Both must change when the raising line moves.
constexpr Build::ErrorSite kOutOfRange{0xFA000F, kFile, "CheckOutOfRange", 53,
                                       Common::Detail::FileLineTagBase(kFile) + 53};

// Each dword is handed over as an owned unit, so the copying overload plays no part in setting up
// the arrays.
UnitPtr ArrayOfDwords(const std::vector<std::uint32_t>& values) {
  UnitPtr unit = Factory().CreateArray();
  for (std::uint32_t value : values) ArrayOf(*unit).PushBack(Factory().CreateDword(value));
  return unit;
}

// Processors that take any item and go on.
struct IgnoreView final : ItemProcessor<const View::Unit> {
  bool Process(const View::Unit&) override { return false; }
};
struct IgnoreBuilt final : ItemProcessor<Construction::Unit> {
  bool Process(Construction::Unit&) override { return false; }
};

TEST(ArrayValueHolder, IndexesOutOfRangeRaiseAndChangeNothing) {
  const UnitPtr one = Factory().CreateDword(9);
  IgnoreView view;
  IgnoreBuilt built;
  using Array = Construction::ArrayValue;
  // std::as_const picks the reading overload, which takes a processor of View units; without it
  // the call resolves to the mutable overload and its Construction processor. Insert accepts an
  // index equal to the size, since that appends, so its first bad index is size + 1: for the one
  // item {1} that is 2. At and Remove already fail at the size itself.
  const struct {
    const char* operation;
    std::vector<std::uint32_t> items;
    std::function<void(Array&)> call;
  } cases[] = {
      {"At(0) of empty", {}, [&](Array& a) { std::as_const(a).At(0, view); }},
      {"At(size)", {1, 2}, [&](Array& a) { a.At(2, built); }},
      {"Front of empty", {}, [&](Array& a) { std::as_const(a).Front(view); }},
      {"Back of empty", {}, [&](Array& a) { a.Back(built); }},
      {"Remove(size)", {1}, [](Array& a) { a.Remove(1); }},
      {"copying Insert(size + 1)", {1}, [&](Array& a) { a.Insert(2, *one); }},
      {"owned Insert(size + 1)", {}, [](Array& a) { a.Insert(1, Factory().CreateNil()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    // A new array for each case keeps one call's effect out of the next.
    UnitPtr unit = ArrayOfDwords(c.items);
    Build::ExpectModuleError([&] { c.call(ArrayOf(*unit)); }, kOutOfRange);
    Strings expected;
    for (std::uint32_t item : c.items) expected.push_back(std::to_string(item));
    EXPECT_EQ(ItemTexts(*unit), expected);
  }
}

TEST(ArrayValueHolder, NullOwnedUnitsRaiseAndChangeNothing) {
  // The name is also the expected function in the head of the error, so PushBack and PushFront
  // must report under their own names and not under Insert.
  const struct {
    const char* function;
    std::function<void(Construction::ArrayValue&)> call;
  } cases[] = {
      {"Insert", [](Construction::ArrayValue& a) { a.Insert(0, UnitPtr()); }},
      {"PushBack", [](Construction::ArrayValue& a) { a.PushBack(UnitPtr()); }},
      {"PushFront", [](Construction::ArrayValue& a) { a.PushFront(UnitPtr()); }},
  };
  for (const auto& c : cases) {
    UnitPtr unit = ArrayOfDwords({1});
    try {
      c.call(ArrayOf(*unit));
      // ADD_FAILURE does not leave the test, so the content check below still runs.
      ADD_FAILURE() << c.function << " took a null unit";
    } catch (const ModuleError& error) {
      EXPECT_EQ(error.GetCode(), 0xFA000BU);
      EXPECT_STREQ(error.GetHead()->function, c.function);
    }
    EXPECT_EQ(ItemTexts(*unit), (Strings{"1"})) << c.function;
  }
}

TEST(ArrayValueHolder, InsertsAtEveryPositionAndPopsQuietlyWhenEmpty) {
  UnitPtr unit = Factory().CreateArray();
  Construction::ArrayValue& array = ArrayOf(*unit);
  // The content grows as 2, then 2 4, then 1 2 4, then 1 2 3 4. The Insert at 1 hits an array of
  // size 1 and therefore appends, while the one at 2 lands between existing items.
  array.Insert(0, Factory().CreateDword(2));
  array.Insert(1, Factory().CreateDword(4));
  array.PushFront(Factory().CreateDword(1));
  array.Insert(2, Factory().CreateDword(3));
  EXPECT_EQ(ItemTexts(*unit), (Strings{"1", "2", "3", "4"}));
  array.PopFront();
  array.PopBack();
  EXPECT_EQ(ItemTexts(*unit), (Strings{"2", "3"}));
  array.Clear();
  EXPECT_TRUE(array.IsEmpty());
  // Popping an empty array does nothing, unlike Front, Back and Remove, which raise on a missing
  // item.
  array.PopBack();
  array.PopFront();
  EXPECT_EQ(array.Size(), 0U);
}

TEST(ArrayValueHolder, CopyingAddsStoreIndependentCopiesOfAnyUnit) {
  UnitPtr source = Factory().CreateDword(5);
  Build::AddTrait(Factory(), *source, "Mark", Factory().CreateNil());
  // This unit comes from another factory than the array, so the array has to copy across
  // implementations.
  UnitPtr host = GetViewUnitFactory()->CreateString(u"host");

  UnitPtr unit = Factory().CreateArray();
  Construction::ArrayValue& array = ArrayOf(*unit);
  array.PushBack(*source);
  array.PushFront(*host);
  // Counted after both adds, so the only change measured is the release of the source. Had the
  // array kept the host's own object, the count would not drop by one.
  const std::int64_t hostObjects = HostTest::GetLiveMekObjectCount();
  host.reset();
  EXPECT_EQ(HostTest::GetLiveMekObjectCount(), hostObjects - 1) << "the item is not the host's";

  // Changes the source to 6 after it was added, and the source is then destroyed. The item must
  // still read 5. The using line keeps the other Visit overloads visible, which the one declared
  // here would otherwise hide.
  struct SetDword final : Construction::NullVisitor {
    using NullVisitor::Visit;
    void Visit(Construction::ScalarValue<std::uint32_t>& value) override { value.Set(6); }
  } change;
  source->Accept(change);
  source.reset();
  EXPECT_EQ(ItemTexts(*unit), (Strings{"host", "5"}));
  struct Traits final : ItemProcessor<const View::Unit> {
    std::vector<std::string> texts;
    bool Process(const View::Unit& item) override {
      for (const std::string& text : Build::TraitTexts(item)) texts.push_back(text);
      return false;
    }
  } traits;
  std::as_const(array).ForEach(traits);
  // The trait travelled with the copied dword; the string had none, so one text is expected in
  // total.
  EXPECT_EQ(traits.texts, (Strings{"Mark"}));
}

TEST(ArrayValueHolder, ForEachStopsWhereTheProcessorSays) {
  UnitPtr unit = ArrayOfDwords({1, 2, 3});
  int calls = 0;
  // Returning true ends the iteration, so of three items only the first is seen.
  auto first = [&calls](const View::Unit&) {
    ++calls;
    return true;
  };
  auto processor = MakeItemProcessor<const View::Unit>(first);
  std::as_const(ArrayOf(*unit)).ForEach(processor);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace Mek
