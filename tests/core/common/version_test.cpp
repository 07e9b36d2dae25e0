// Tests of four-part versions: strict parsing, text and comparison.
#include "core/common/version.h"

#include <gtest/gtest.h>

#include <array>

namespace Common {
namespace {

using Numbers = std::array<std::uint32_t, 4>;

TEST(VersionTest, ParsesOneToFourPartsStrictly) {
  const struct {
    const char16_t* text;
    Numbers numbers;
  } cases[] = {
      {u"26.11.43601.0", {26, 11, 43601, 0}},
      {u"26.11", {26, 11, 0, 0}},
      {u"7", {7, 0, 0, 0}},
      {u"4294967295.0.1.2", {4294967295u, 0, 1, 2}},
      {u"", {}},
      {u"abc", {}},
      {u"-1", {}},
      {u"+1", {}},
      {u" 1.2", {}},
      {u"4294967296", {}},
      {u"99999999999999999999.1", {}},
      {u"1.2.3.4.5", {}},
      {u"1.2x", {}},
      {u"1..2", {}},
      {u"1.2.", {}},
      {u"\u0131.2", {}},  // its low byte is '1', but it is no digit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Version(c.text).GetNumbers(), c.numbers) << Version(c.text).GetText();
  }
}

TEST(VersionTest, KeepsTheTextItWasMadeFrom) {
  EXPECT_EQ(Version(u"26.11").GetText(), "26.11");
  // The stored text narrows each character to its low byte, so U+0131 shows as "1" here although
  // the parser refuses it as a digit.
  EXPECT_EQ(Version(u"x\u0131").GetText(), "x1");
  EXPECT_EQ(Version(26, 11, 43601, 0).GetText(), "26.11.43601.0");
  EXPECT_EQ(Version(4294967295u, 4294967295u, 4294967295u, 4294967295u).GetText(),
            "4294967295.4294967295.4294967295.4294967295");
  EXPECT_EQ(Version().GetText(), "");
  EXPECT_EQ(Version().GetNumbers(), Numbers{});
}

TEST(VersionTest, ComparesPartByPartAsUnsigned) {
  const Version built(26, 11, 43601, 0);
  // The first differing part decides: 43601 beats 43600, whatever the 0 and the 9 after them say.
  EXPECT_EQ(Version(u"26.11.43601.0").Compare(Version(u"26.11.43600.9")), 1);
  EXPECT_EQ(Version(u"26.11.43600.9").Compare(Version(u"26.11.43601.0")), -1);
  EXPECT_EQ(Version(u"26.11.43601.0").Compare(built), 0);
  EXPECT_EQ(Version(u"26.11.43601").Compare(built), 0);
  // As a signed 32-bit number this part would be -1 and sort below 1.
  EXPECT_EQ(Version(u"4294967295").Compare(Version(u"1.9.9.9")), 1);
  EXPECT_EQ(Version(u"1.2.3.4").Compare(Version(u"1.2.3.5")), -1);
  EXPECT_TRUE(Version(u"26.11.43601") == built);
  EXPECT_TRUE(Version(u"26.11.43600.9") < built);
}

}  // namespace
}  // namespace Common
