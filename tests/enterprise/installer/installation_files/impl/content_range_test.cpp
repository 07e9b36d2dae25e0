// Tests of the "content-range" values that a 206 answer may bring.
#include "enterprise/installer/installation_files/impl/content_range.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace EnterpriseInstaller {
namespace {

TEST(ContentRangeTest, OnlyARangeStartingAtTheOffsetAndEndingWithinTheAskedOneMatches) {
  const struct {
    const char* value;
    std::uint64_t offset;
    std::uint64_t length;
    bool matches;
  } cases[] = {
      {"bytes 1000-199999/200000", 1000, 199000, true},
      {"  Bytes  0-0/5000\r\n", 0, 1, true},
      {"bytes 5-9/*", 5, 5, true},
      {"bytes 5-7/100", 5, 5, true},  // shorter: what is missing is a short transfer
      {"bytes 0-99/200000", 1000, 199000, false},
      {"bytes 1001-199999/200000", 1000, 199000, false},
      {"bytes 1000-200000/200001", 1000, 199000, false},  // one byte more than asked
      {"bytes 1000-199999/199999", 1000, 199000, false},  // ends beyond its own total
      {"bytes 9-5/100", 9, 100, false},
      {"bytes */200000", 1000, 199000, false},
      {"bytes 1000-199999", 1000, 199000, false},
      {"bytes 1000-199999/200000 x", 1000, 199000, false},
      {"bytes=1000-199999/200000", 1000, 199000, false},
      {"items 1000-199999/200000", 1000, 199000, false},
      {"bytes +1000-199999/200000", 1000, 199000, false},
      {"bytes 18446744073709551616-1/2", 0, 2, false},
      {"bytes 0-18446744073709551614/18446744073709551615", 0, 18446744073709551615u, true},
      {"bytes 0-0/1", 0, 0, false},
      {"", 0, 1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ContentRangeMatches(c.value, c.offset, c.length), c.matches) << c.value;
  }
}

TEST(ContentRangeTest, ReadsFirstLastAndTotal) {
  const std::optional<ContentRange> range = ParseContentRange("bytes 10-19/30");
  ASSERT_TRUE(range.has_value());
  EXPECT_EQ(range->first, 10u);
  EXPECT_EQ(range->last, 19u);
  EXPECT_EQ(range->total, std::optional<std::uint64_t>(30));
  EXPECT_EQ(ParseContentRange("bytes 10-19/*")->total, std::nullopt);
}

}  // namespace
}  // namespace EnterpriseInstaller
