// Tests of GUIDs: text form, parsing and random generation.
#include "core/common/guid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "tests/core/common/recording_assertions.h"

namespace Common {
namespace {

Guid CountingGuid() {
  std::uint8_t bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  Guid guid;
  std::memcpy(&guid, bytes, sizeof guid);
  return guid;
}

TEST(GuidTest, TextFormReadsFieldsLittleEndianAndRoundTrips) {
  const Guid guid = CountingGuid();
  EXPECT_EQ(GuidToString(guid), "03020100-0504-0706-0809-0A0B0C0D0E0F");
  Guid back;
  ASSERT_TRUE(StringToGuid(back, "03020100-0504-0706-0809-0A0B0C0D0E0F"));
  EXPECT_EQ(back, guid);
  ASSERT_TRUE(StringToGuid(back, "03020100-0504-0706-0809-0a0b0c0d0e0f"));
  EXPECT_EQ(back, guid);
}

TEST(GuidTest, RejectedTextLeavesGuidUnchanged) {
  const char* const rejected[] = {
      "{03020100-0504-0706-0809-0A0B0C0D0E0F}",
      "03020100-0504-0706-0809",
      "03020100-0504-0706-0809-0A0B0C0D0E",
      "03020100:0504-0706-0809-0A0B0C0D0E0F",
      "",
  };
  for (const char* text : rejected) {
    Guid guid = CountingGuid();
    EXPECT_FALSE(StringToGuid(guid, text)) << text;
    EXPECT_EQ(guid, CountingGuid()) << text;
  }
}

TEST(GuidTest, GeneratedGuidsAreDistinctVersion4Variant10) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    Guid guid;
    ASSERT_TRUE(GenerateGuid(guid, 0));
    const std::string text = GuidToString(guid);
    EXPECT_EQ(text[14], '4') << text;
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
    Guid back;
    ASSERT_TRUE(StringToGuid(back, text.c_str()));
    EXPECT_EQ(back, guid);
    EXPECT_TRUE(seen.insert(text).second) << text;
  }
}

TEST(GuidTest, UnsupportedKindAndNullTextAreReported) {
  Testing::RecordingAssertions assertions;
  Guid guid = CountingGuid();
  EXPECT_FALSE(GenerateGuid(guid, 1));
  EXPECT_FALSE(StringToGuid(guid, nullptr));
  EXPECT_EQ(guid, CountingGuid());
  EXPECT_TRUE(assertions.Has("false", "guid", 56));
  EXPECT_TRUE(assertions.Has("t", "guid", 88));
}

}  // namespace
}  // namespace Common
