// Tests of the unit accumulator: new trees, merging into re-entered positions, and failures.
#include "enterprise/common/mek/unit_accumulator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/unit_printer.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek::Util {
namespace {

using namespace Test;
using Steps = std::function<void(UnitAccumulator&)>;

// Drives an accumulator with value, Property, Trait and End events and compares the printed tree
// with one put together directly from the test helpers. A value event fills the open position, or
// adds an item when that position holds an array. End closes a position together with its value,
// so a property holding a dword takes one End, not two. Naming a property again re-enters it, and
// most tests check what then happens to the value and traits already there. Trees are compared as
// text, so a failure shows both of them.
std::string Dump(const View::Unit& unit) {
  return Common::Utf16ToUtf8String(PrintUnit(unit).c_str());
}

class UnitAccumulatorTest : public testing::Test {
 protected:
  // A record as a type's declaration makes it, with the root still open.
  void OpenRecord() {
    acc_.Composite();
    acc_.Trait("Is");
    acc_.String(u"AutoUpdate::Dto::Update");
    acc_.End();
    acc_.Property("OS");
    acc_.DWord(0);
    acc_.Trait("Nil");
    acc_.Nil();
    // This End closes the trait Nil and the next one the property OS. The root stays open so that
    // a test can re-enter OS.
    acc_.End();
    acc_.End();
  }
  // The tree that OpenRecord should lead to, with the OS value left to the caller because the
  // tests differ in just that.
  static UnitPtr Record(UnitPtr os) {
    return WithTrait(Composite({{"OS", std::move(os)}}), "Is", String(u"AutoUpdate::Dto::Update"));
  }

  // Closes the root and takes the tree, which must be there.
  std::string CloseAndDump() {
    // Closes the root only, so the caller must have closed all inner positions. Taking the tree
    // leaves the accumulator ready for another, which the table tests rely on when they reuse it
    // for each case.
    acc_.End();
    const UnitPtr unit = acc_.GetUnit();
    if (!unit) return "no tree";
    return Dump(*unit);
  }

  // The code and message of the error the steps throw (the model's lookups throw a plain
  // Common::Error, the rest Mek::ModuleError).
  static std::string ErrorOf(const std::function<void()>& steps) {
    try {
      steps();
    } catch (const Common::Error& error) {
      char code[16];
      // The code is printed in upper-case hex, so 0xFA0011 gives "FA0011: ". Eight digits, the
      // colon, the space and the terminator fit in the 16 characters.
      std::snprintf(code, sizeof code, "%X: ", error.GetCode());
      return code + Common::Utf16ToUtf8String(error.GetMessage().c_str());
    }
    return "no error";
  }

  UnitAccumulator acc_{*GetInMemoryUnitFactory()};
};

TEST_F(UnitAccumulatorTest, NewRecord) {
  OpenRecord();
  EXPECT_EQ(CloseAndDump(), Dump(*Record(WithTrait(Dword(0), "Nil", Nil()))));
}

// The dword changes from 0 to 5 inside the existing unit, so the trait Nil put on it by the first
// declaration is still there.
TEST_F(UnitAccumulatorTest, RedeclaredFieldIsAssignedInPlaceAndKeepsItsTraits) {
  OpenRecord();
  acc_.Property("OS");
  acc_.DWord(5);
  acc_.End();
  EXPECT_EQ(CloseAndDump(), Dump(*Record(WithTrait(Dword(5), "Nil", Nil()))));
}

TEST_F(UnitAccumulatorTest, RedeclaredFieldOfAnotherKindFailsAndStaysAsItWas) {
  OpenRecord();
  acc_.Property("OS");
  EXPECT_EQ(ErrorOf([&] { acc_.String(u"5"); }),
            "FA0011: A string value cannot be assigned to a dword unit.");
  // The refused string left OS open, so it still needs its End before the root can be closed.
  acc_.End();
  EXPECT_EQ(CloseAndDump(), Dump(*Record(WithTrait(Dword(0), "Nil", Nil()))));
}

// Re-entering an array through its property starts again at the first item. With 1, 2, 3 held, one
// given item yields 10, 2, 3, and four yield 10, 11, 12, 13, the last one appended. Items not
// reached keep their values, and T stays on the first item because that is assigned in place.
TEST_F(UnitAccumulatorTest, ReenteredArrayItemsAreAssignedInOrderAndTheRestAppended) {
  struct {
    std::uint32_t given;
    UnitPtr expected;
  } cases[] = {
      {4, Array({WithTrait(Dword(10), "T", Nil()), Dword(11), Dword(12), Dword(13)})},
      {3, Array({WithTrait(Dword(10), "T", Nil()), Dword(11), Dword(12)})},
      {1, Array({WithTrait(Dword(10), "T", Nil()), Dword(2), Dword(3)})},
      {0, Array({WithTrait(Dword(1), "T", Nil()), Dword(2), Dword(3)})},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.given);
    acc_.Composite();
    acc_.Property("L");
    acc_.Array();
    for (std::uint32_t item = 1; item <= 3; ++item) {
      acc_.DWord(item);
      if (item == 1) {
        acc_.Trait("T");
        acc_.Nil();
        acc_.End();
      }
      acc_.End();
    }
    acc_.End();
    acc_.Property("L");
    acc_.Array();
    for (std::uint32_t item = 0; item < c.given; ++item) {
      acc_.DWord(10 + item);
      acc_.End();
    }
    acc_.End();
    EXPECT_EQ(CloseAndDump(), Dump(*Composite({{"L", std::move(c.expected)}})));
  }
}

TEST_F(UnitAccumulatorTest, ItemThatIsAnArrayTakesTheGivenItemsAfterItsOwn) {
  acc_.Composite();
  acc_.Property("L");
  acc_.Array();
  acc_.Array();
  acc_.DWord(1);
  acc_.End();
  acc_.End();
  acc_.DWord(2);
  acc_.End();
  acc_.End();

  acc_.Property("L");
  acc_.Array();
  // The outer array was re-entered by name, so its first given item meets the held [1]. That item
  // is itself an array, and the 9 goes after the 1 instead of replacing it. The outer item 2 is
  // not reached and stays.
  acc_.Array();
  acc_.DWord(9);
  acc_.End();
  acc_.End();
  acc_.End();
  EXPECT_EQ(CloseAndDump(),
            Dump(*Composite({{"L", Array({Array({Dword(1), Dword(9)}), Dword(2)})}})));
}

TEST_F(UnitAccumulatorTest, ReenteredCompositeIsWalkedIntoAndTakesNewPropertiesAndTraits) {
  acc_.Composite();
  acc_.Property("C");
  acc_.Composite();
  acc_.Property("P");
  acc_.DWord(1);
  acc_.End();
  acc_.End();

  acc_.Property("C");
  acc_.Composite();
  acc_.Property("Q");
  acc_.DWord(2);
  acc_.End();
  // The End above closed Q, so the open position is C again and the trait goes on its composite,
  // not on the dword.
  acc_.Trait("T");
  acc_.Nil();
  acc_.End();
  acc_.End();
  EXPECT_EQ(CloseAndDump(),
            Dump(*Composite(
                {{"C", WithTrait(Composite({{"P", Dword(1)}, {"Q", Dword(2)}}), "T", Nil())}})));
}

// A nil field (as a default that is "not yet known") then a value: the property is made
// anew, so the old nil's markers go with it.
TEST_F(UnitAccumulatorTest, ReenteredNilPropertyIsReplacedWithoutItsTraits) {
  struct {
    const char* what;
    Steps value;
    UnitPtr expected;
  } cases[] = {
      {"a dword", [](UnitAccumulator& a) { a.DWord(5); }, Dword(5)},
      {"an array",
       [](UnitAccumulator& a) {
         a.Array();
         a.DWord(1);
         // Closes the item only. The property is closed by the End after the value steps, as it is
         // for the dword.
         a.End();
       },
       Array({Dword(1)})},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    acc_.Composite();
    acc_.Property("X");
    acc_.Nil();
    // Marks the nil value with a trait that the expected trees do not have, so a marker carried
    // over to the new value would show in the dump.
    acc_.Trait("Nil");
    acc_.Nil();
    acc_.End();
    acc_.End();
    acc_.Property("X");
    c.value(acc_);
    acc_.End();
    EXPECT_EQ(CloseAndDump(), Dump(*Composite({{"X", std::move(c.expected)}})));
  }
}

TEST_F(UnitAccumulatorTest, RootNilIsReplacedAndRootArrayTakesItems) {
  acc_.Nil();
  // The root is still open and holds nil, so this value takes its place without an End in between.
  acc_.DWord(5);
  EXPECT_EQ(CloseAndDump(), Dump(*Dword(5)));

  acc_.Array();
  acc_.DWord(1);
  acc_.End();
  // Here the open root is an array, so the nil becomes its second item and replaces nothing.
  acc_.Nil();
  acc_.End();
  EXPECT_EQ(CloseAndDump(), Dump(*Array({Dword(1), Nil()})));
}

TEST_F(UnitAccumulatorTest, GetUnitHandsEachTreeOnceAndAnExtraEndKeepsIt) {
  EXPECT_EQ(acc_.GetUnit(), nullptr);
  // An End with nothing open raises no error and produces no tree.
  acc_.End();
  EXPECT_EQ(acc_.GetUnit(), nullptr);

  acc_.DWord(1);
  acc_.End();
  // The tree is already finished and waiting. The extra End must neither drop it nor start an
  // empty one.
  acc_.End();
  const UnitPtr first = acc_.GetUnit();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Dump(*first), Dump(*Dword(1)));
  EXPECT_EQ(acc_.GetUnit(), nullptr);

  // The next value starts the next tree.
  acc_.DWord(2);
  EXPECT_EQ(CloseAndDump(), Dump(*Dword(2)));
}

// No value may vanish: where a value is held, a further value event is an array item or an
// error that opens nothing, so that the End which follows closes the enclosing position.
TEST_F(UnitAccumulatorTest, FurtherValueWhereANonArrayIsHeldFailsAndOpensNothing) {
  struct {
    const char* what;
    Steps open;
    Steps close;
    UnitPtr expected;
  } cases[] = {
      {"root", [](UnitAccumulator& a) { a.DWord(1); }, [](UnitAccumulator&) {}, Dword(1)},
      {"new property",
       [](UnitAccumulator& a) {
         a.Composite();
         a.Property("A");
         a.DWord(1);
       },
       [](UnitAccumulator& a) { a.End(); }, Composite({{"A", Dword(1)}})},
      {"new trait",
       [](UnitAccumulator& a) {
         a.Nil();
         a.Trait("T");
         a.DWord(1);
       },
       [](UnitAccumulator& a) { a.End(); }, WithTrait(Nil(), "T", Dword(1))},
      {"new item",
       [](UnitAccumulator& a) {
         a.Array();
         a.DWord(1);
       },
       [](UnitAccumulator& a) { a.End(); }, Array({Dword(1)})},
      {"re-entered item",
       [](UnitAccumulator& a) {
         a.Composite();
         a.Property("L");
         a.Array();
         a.DWord(0);
         a.End();
         a.End();
         a.Property("L");
         a.Array();
         // Assigns the re-entered item, turning 0 into 1, and leaves it open. The further value
         // must then fail and not move on to a second item.
         a.DWord(1);
       },
       [](UnitAccumulator& a) {
         a.End();
         a.End();
       },
       Composite({{"L", Array({Dword(1)})}})},
      {"item after Array on a re-entered dword",
       [](UnitAccumulator& a) {
         a.Composite();
         a.Property("A");
         a.DWord(1);
         a.End();
         a.Property("A");
         // This call itself must not throw, since it runs outside ErrorOf. The mismatch shows when
         // an item is given, and A keeps its 1.
         a.Array();
       },
       [](UnitAccumulator& a) { a.End(); }, Composite({{"A", Dword(1)}})},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.open(acc_);
    EXPECT_EQ(ErrorOf([&] { acc_.DWord(2); }),
              "FA000A: Type mismatch: expected array, found dword.");
    // Closes the positions below the root that the case opened. Had the failed event opened one,
    // these Ends would fall one short and the dump would differ.
    c.close(acc_);
    EXPECT_EQ(CloseAndDump(), Dump(*c.expected));
  }
}

TEST_F(UnitAccumulatorTest, FailedEventsLeaveTheOpenPositionsUsable) {
  acc_.Composite();
  acc_.Property("A");
  acc_.DWord(1);
  // A holds a dword, which cannot have properties. The failed call opens nothing, so the End below
  // closes A.
  EXPECT_EQ(ErrorOf([&] { acc_.Property("B"); }),
            "FA000A: Type mismatch: expected composite, found dword.");
  acc_.End();
  acc_.Property("B");
  // B is open but has no value yet, so there is nothing for a trait or a nested property to attach
  // to. Both calls fail and leave B open.
  EXPECT_EQ(ErrorOf([&] { acc_.Trait("T"); }), "FA000A: The unit holds a value of another kind.");
  EXPECT_EQ(ErrorOf([&] { acc_.Property("C"); }),
            "FA000A: The unit holds a value of another kind.");
  // A property closed without a value is refused by the factory, and is gone.
  EXPECT_EQ(ErrorOf([&] { acc_.End(); }), "FA000B: The holder was given no value.");
  // The failed End still left B's position, so a single End closes the root, and the tree holds A
  // alone.
  EXPECT_EQ(CloseAndDump(), Dump(*Composite({{"A", Dword(1)}})));
}

TEST_F(UnitAccumulatorTest, AbandonedBuildFreesItsFramesAndTheUntakenTree) {
  UnitAccumulator acc(*GetInMemoryUnitFactory());
  acc.String(u"untaken");
  acc.End();
  // Starts a second tree while the first is finished but not taken, so the accumulator owns both
  // when it is destroyed.
  acc.Composite();
  acc.Property("L");
  acc.Array();
  acc.DWord(1);
  acc.End();
  acc.End();
  acc.Property("L");
  acc.Array();
  acc.DWord(2);
  acc.End();
  // The array held one item, which the re-entry has already assigned, so this composite is a new
  // item. From here on nothing is closed: the root, L, the item, P and T are all open when the
  // accumulator goes out of scope.
  acc.Composite();
  acc.Property("P");
  acc.Composite();
  acc.Trait("T");
  acc.String(u"open");
  // Leaks, if any, are reported by LeakSanitizer when the test ends.
}

}  // namespace
}  // namespace Mek::Util
