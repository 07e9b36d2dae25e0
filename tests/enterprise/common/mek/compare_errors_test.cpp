// Tests of the three-way order of error values.
#include "enterprise/common/mek/compare_errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/common/error_info.h"

namespace Mek::Util {
namespace {

using Path = Common::ErrorInfo<Common::WideTextField<"path">>;
using TwoPaths = Common::ErrorInfo<Common::WideTextField<"path1">, Common::WideTextField<"path2">>;
using Number = Common::ErrorInfo<Common::NumberField<"code">>;
using Text = Common::ErrorInfo<Common::TextField<"name">>;

// Pins down a total order over error chains with a table of pairs, each compared in both
// directions. Small helpers make errors that differ in one aspect at a time: the code, one typed
// field, or the causes attached to them. Codes, chain length and fields count, whereas message
// texts and source locations do not. A final test compares very long chains.
Common::Error Plain(std::uint32_t code, const char* message = "m") {
  return Common::Error(code, message, ERROR_LOCATION);
}
Common::Error WithPath(const char16_t* path) {
  return Path::Make(0x40011, u"m", path, ERROR_LOCATION);
}
Common::Error WithNumber(std::int64_t value) {
  return Number::Make(0x40011, u"m", value, ERROR_LOCATION);
}
Common::Error WithText(const char* value) {
  return Text::Make(0x40011, u"m", value, ERROR_LOCATION);
}
// Takes the head by value, so the caller's error is left alone and the result can itself become
// the cause of a further link.
Common::Error Chain(Common::Error head, const Common::Error& cause) {
  head.AddSubError(cause);
  return head;
}

TEST(CompareErrorsTest, OrderOfCodesChainsAndFields) {
  // The distance from -2 to this value does not fit into 64 signed bits, so an order found by
  // subtraction would come out reversed.
  const std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // Read as a signed number, 0x80000000 would be negative and sort before 1. Wide texts compare by
  // bytes with the low one first: U+0100 is 00 01 and U+00FF is FF 00, so U+0100 comes first
  // although its number is larger. A different length decides before the content does, which puts
  // "ab" after "b".
  const struct {
    const char* what;
    Common::Error left;
    Common::Error right;
    std::int32_t order;
  } cases[] = {
      {"both empty", {}, {}, 0},
      {"empty first", {}, Plain(0x40011), -1},
      {"codes unsigned", Plain(0x40011), Plain(0xFA000A), -1},
      {"high bit code", Plain(0x80000000), Plain(1), 1},
      {"longer chain after", Chain(Plain(5), Plain(6)), Plain(5), 1},
      {"messages and locations ignored", Plain(5, "one"), Chain(Plain(5, "two"), {}), 0},
      {"shorter name first", WithPath(u"a"),
       TwoPaths::Make(0x40011, u"m", u"a", u"a", ERROR_LOCATION), -1},
      {"a comma list against none", WithNumber(0), Plain(0x40011), 1},
      {"numbers from large to small", WithNumber(5), WithNumber(3), -1},
      {"numbers far apart keep their order", WithNumber(-2), WithNumber(kMax), 1},
      {"numbers equal", WithNumber(kMax), WithNumber(kMax), 0},
      {"wide texts low byte first", WithPath(u"\u0100"), WithPath(u"\u00FF"), -1},
      {"wide texts shorter first", WithPath(u"ab"), WithPath(u"b"), 1},
      {"narrow texts by strcmp", WithText("b"), WithText("ab"), 1},
      {"narrow texts as unsigned bytes", WithText("\xE9"), WithText("z"), 1},
      {"deeper fields decide first", Chain(WithPath(u"a"), WithPath(u"z")),
       Chain(WithPath(u"z"), WithPath(u"a")), 1},
  };
  for (const auto& c : cases) {
    // In the last case the heads alone would give -1, as "a" stands before "z". The causes are "z"
    // against "a" and are looked at first, so the result is 1.
    EXPECT_EQ(CompareErrorChains(c.left, c.right), c.order) << c.what;
    // Swapping the sides must flip the sign exactly, which also holds the results to -1, 0 and 1.
    EXPECT_EQ(CompareErrorChains(c.right, c.left), -c.order) << c.what << " reversed";
  }
}

TEST(CompareErrorsTest, LongChainsNeedNoDeepStack) {
  Common::Error left, right;
  // With 100000 links, a comparison that called itself once per link could run out of stack.
  // Building and destroying the chains goes through the same depth.
  for (int i = 0; i < 100000; ++i) {
    left = Chain(Plain(1), left);
    right = Chain(Plain(1), right);
  }
  EXPECT_EQ(CompareErrorChains(left, right), 0);
  // One more link on the left is enough to sort it after the right, although all the codes are the
  // same.
  EXPECT_EQ(CompareErrorChains(Chain(Plain(1), left), right), 1);
}

}  // namespace
}  // namespace Mek::Util
