// Tests of the in-memory composite: name order, replacement, lookups and the enumerator.
#include "enterprise/common/mek/composite_value_holder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/item_processor.h"
#include "tests/enterprise/common/mek/in_memory_units.h"

namespace Mek {
namespace {

using Build::CompositeOf;
using Build::PropertyNames;
using Build::SetProperty;
using Build::UnitPtr;
using Strings = std::vector<std::string>;

const Construction::UnitFactory& Factory() { return *GetInMemoryUnitFactory(); }

// Each property gets a nil value, because the tests that use this look at names only; a test that
// needs a value sets it afterwards.
UnitPtr CompositeWith(const Strings& names) {
  UnitPtr unit = Factory().CreateComposite();
  for (const std::string& name : names) {
    SetProperty(Factory(), *unit, Name(name), Factory().CreateNil());
  }
  return unit;
}

TEST(CompositeValueHolder, KeepsPropertiesInNameOrderWhateverTheOrderOfSets) {
  const struct {
    Strings sets;
    Strings walk;
  } cases[] = {
      {{"b", "a", "B"}, {"B", "a", "b"}},
      {{"p10", "p9", "p1", "p"}, {"p", "p1", "p10", "p9"}},
      {{"", "a"}, {"", "a"}},
  };
  // The order is by byte, not by alphabet or number: "B" (0x42) precedes "a" (0x61), and "p10"
  // precedes "p9" because '1' is below '9'. A name that is a prefix of another comes first, as "p"
  // does before "p1".
  for (const auto& c : cases) EXPECT_EQ(PropertyNames(*CompositeWith(c.sets)), c.walk);
}

TEST(CompositeValueHolder, OrdersAndFindsNamesOfAnyLengthByTheirBytes) {
  // Around the eight bytes that lookups compare at once, and bytes above 0x7F.
  const Strings names = {"abcdefgh",     "abcdefghi", "abcdefg",      "abcdefgha",
                         "abcdefgh\xFF", "b",         "\xC3\xA4",     "a\xFF",
                         "ab",           "",          "abcdefgh\x01", "abcdefghijklmnopq"};
  Strings sorted = names;
  // strcmp compares bytes as unsigned, so it is an independent statement of the expected order:
  // "ab" precedes "a\xFF" because 0x62 is below 0xFF. Comparing plain signed chars would turn that
  // pair round.
  std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    return std::strcmp(a.c_str(), b.c_str()) < 0;
  });
  // The names are set in the reverse of their listed order, so the walk can only match `sorted` if
  // the composite orders them itself.
  const UnitPtr unit = CompositeWith(Strings(names.rbegin(), names.rend()));
  EXPECT_EQ(PropertyNames(*unit), sorted);

  const View::CompositeValue& composite = CompositeOf(std::as_const(*unit));
  auto ignore = [](const View::Property&) { return false; };
  auto processor = MakeItemProcessor<const View::Property>(ignore);
  for (const std::string& name : names) EXPECT_TRUE(composite.Find(Name(name), processor)) << name;
  // Each absent name is close to a stored one. "abcdefgj" differs from "abcdefgh" in the eighth
  // byte, "abcdefghj" from "abcdefghi" just past it, and the longest from its neighbour only in
  // the seventeenth, so a match on the leading bytes alone would be a false hit.
  for (const char* missing : {"abcdefgj", "abcdefghj", "abcdefghijklmnopr", "a", "abcdefgh\x02"}) {
    EXPECT_FALSE(composite.Find(Name(std::string(missing)), processor)) << missing;
  }
}

TEST(CompositeValueHolder, SetOfAnExistingNameReplacesItsProperty) {
  UnitPtr unit = CompositeWith({"a", "x", "z"});
  // The new value must take the place of the nil set above; an insertion beside it would show "x"
  // twice in the walk.
  SetProperty(Factory(), *unit, "x", Factory().CreateDword(7));
  EXPECT_EQ(PropertyNames(*unit), (Strings{"a", "x", "z"}));
  std::string value;
  auto read = [&value](const View::Property& property) {
    value = Build::Text(property.GetValue());
    return false;
  };
  auto processor = MakeItemProcessor<const View::Property>(read);
  EXPECT_TRUE(CompositeOf(std::as_const(*unit)).Find(Name(std::string("x")), processor));
  EXPECT_EQ(value, "7");
}

TEST(CompositeValueHolder, FindAnswersPresenceWhateverTheProcessorAnswers) {
  UnitPtr unit = CompositeWith({"a", "b"});
  int calls = 0;
  auto count = [&calls](const View::Property&) {
    ++calls;
    return false;
  };
  // The processor answers false on the hit, yet Find must still answer true. `calls` ends at 1
  // after three lookups, so a miss must not run the processor at all.
  auto processor = MakeItemProcessor<const View::Property>(count);
  const View::CompositeValue& composite = CompositeOf(std::as_const(*unit));
  EXPECT_TRUE(composite.Find("b", processor));
  EXPECT_FALSE(composite.Find("c", processor));
  EXPECT_FALSE(composite.Find("", processor));
  EXPECT_EQ(calls, 1);
}

TEST(CompositeValueHolder, RemoveDestroysOnlyThatName) {
  UnitPtr unit = CompositeWith({"a", "b", "c"});
  CompositeOf(*unit).Remove("b");
  // Removing an absent name must neither raise nor disturb its neighbours.
  CompositeOf(*unit).Remove("missing");
  EXPECT_EQ(PropertyNames(*unit), (Strings{"a", "c"}));

  // A lookup remembered the last entry; after that entry is gone the lookups still answer.
  auto ignore = [](const View::Property&) { return false; };
  auto found = MakeItemProcessor<const View::Property>(ignore);
  const View::CompositeValue& composite = CompositeOf(std::as_const(*unit));
  EXPECT_TRUE(composite.Find("c", found));
  // "c" is the last entry and the one just found, so a remembered position would now point past
  // the end of the two-entry list.
  CompositeOf(*unit).Remove("c");
  EXPECT_FALSE(composite.Find("c", found));
  EXPECT_TRUE(composite.Find("a", found));
}

TEST(CompositeValueHolder, EnumeratorWalksTheLiveListAndStaysAtTheEnd) {
  UnitPtr empty = Factory().CreateComposite();
  PropertyEnumerator<const View::Property> none = CompositeOf(std::as_const(*empty)).Enumerate();
  EXPECT_FALSE(none.IsValid());
  // Next on an enumerator that is already at the end must leave it there, both for an empty
  // composite and, below, after a full walk.
  none.Next();
  EXPECT_FALSE(none.IsValid());

  UnitPtr unit = CompositeWith({"b", "a"});
  PropertyEnumerator<Construction::Property> at = CompositeOf(*unit).Enumerate();
  Strings seen;
  for (; at.IsValid(); at.Next()) seen.emplace_back(at.Current().GetName().GetText());
  at.Next();
  EXPECT_FALSE(at.IsValid());
  EXPECT_EQ(seen, (Strings{"a", "b"}));
}

TEST(CompositeValueHolder, NullPropertyRaisesAndLeavesTheComposite) {
  UnitPtr unit = CompositeWith({"a"});
  constexpr char kFile[] = "enterprise/common/mek/composite_value_holder";
  // The null is refused before anything changes, so "a" is still there afterwards. The expected
  // tag is the file's base plus the raising line, so both 104s have to change together.
  Build::ExpectModuleError(
      [&] { CompositeOf(*unit).Set(nullptr); },
      {0xFA000B, kFile, "Set", 104, Common::Detail::FileLineTagBase(kFile) + 104});
  EXPECT_EQ(PropertyNames(*unit), (Strings{"a"}));
}

}  // namespace
}  // namespace Mek
