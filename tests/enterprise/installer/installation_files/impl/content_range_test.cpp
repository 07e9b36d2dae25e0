// Tests of the "content-range" values that a 206 answer may bring.
#include "enterprise/installer/installation_files/impl/content_range.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace EnterpriseInstaller {
namespace {

// What a 206 may bring for the asked range: its own range's length when it starts at the
// offset, ends within the asked range and names the file's size (or none); nothing otherwise.
TEST(ContentRangeTest, ARangeServesTheAskedOneFromItsOffsetWithinItAndOfTheSameFile) {
  constexpr std::optional<std::uint64_t> kNone;
  const struct {
    const char* value;
    std::uint64_t offset;
    std::uint64_t length;
    std::optional<std::uint64_t> size;
    std::optional<std::uint64_t> served;
  } cases[] = {
      {"bytes 1000-199999/200000", 1000, 199000, 200000, 199000},
      {"bytes 1000-199999/200000", 1000, 199000, kNone, 199000},
      {"  Bytes  0-0/5000\r\n", 0, 1, kNone, 1},
      {"bytes 5-9/*", 5, 5, 100, 5},
      {"bytes 5-7/100", 5, 5, 100, 3},  // shorter: what is missing is a short transfer
      {"bytes 0-999/300000", 0, 300000, 300000, 1000},
      {"bytes 1000-199999/300000", 1000, 199000, 200000, kNone},  // another file
      {"bytes 1000-199999/300000", 1000, 199000, kNone, 199000},
      {"bytes 0-99/200000", 1000, 199000, 200000, kNone},
      {"bytes 1001-199999/200000", 1000, 199000, 200000, kNone},
      {"bytes 1000-200000/200001", 1000, 199000, kNone, kNone},  // one byte more than asked
      {"bytes 1000-199999/199999", 1000, 199000, kNone, kNone},  // ends beyond its own total
      {"bytes 9-5/100", 9, 100, kNone, kNone},
      {"bytes */200000", 1000, 199000, 200000, kNone},
      {"bytes 1000-199999", 1000, 199000, 200000, kNone},
      {"bytes 1000-199999/200000 x", 1000, 199000, 200000, kNone},
      {"bytes=1000-199999/200000", 1000, 199000, 200000, kNone},
      {"items 1000-199999/200000", 1000, 199000, 200000, kNone},
      {"bytes +1000-199999/200000", 1000, 199000, 200000, kNone},
      {"bytes 18446744073709551616-1/2", 0, 2, kNone, kNone},
      {"bytes 0-18446744073709551614/18446744073709551615", 0, 18446744073709551615u,
       18446744073709551615u, 18446744073709551615u},
      {"bytes 0-0/1", 0, 0, kNone, kNone},
      {"", 0, 1, kNone, kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ServedRangeLength(c.value, c.offset, c.length, c.size), c.served) << c.value;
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
