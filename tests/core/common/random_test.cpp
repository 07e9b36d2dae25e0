// Tests of random bytes from the kernel devices and of the fallback when they fail.
#include "core/common/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>

#include "tests/core/common/recording_assertions.h"

namespace Common {
namespace {

using Bytes = std::array<unsigned char, 32>;

TEST(RandomTest, DevicesFillTheBuffer) {
  for (const int kind : {0, 1}) {
    Bytes first{};
    Bytes second{};
    ASSERT_TRUE(GetRandomBytes(first.data(), first.size(), kind));
    ASSERT_TRUE(GetRandomBytes(second.data(), second.size(), kind));
    EXPECT_NE(first, second) << kind;
    EXPECT_TRUE(GetRandomBytes(nullptr, 0, kind));
  }
}

class RandomFallbackTest : public ::testing::Test {
 protected:
  void TearDown() override { Detail::ResetRandomDevicesForTesting("/dev/urandom", "/dev/random"); }
};

TEST_F(RandomFallbackTest, FailedDeviceIsReportedAndFallsBackForKindZeroOnly) {
  const struct {
    const char* path;
    const char* report;
    int line;
  } cases[] = {
      {"/nonexistent/random", "!\"Can't open random device\"", 201},
      {"/dev/null", "!\"Can't read from random device\"", 191},  // opens, reads nothing
  };
  for (const auto& c : cases) {
    Detail::ResetRandomDevicesForTesting(c.path, c.path);
    Testing::RecordingAssertions assertions;
    Bytes bytes{};
    EXPECT_TRUE(GetRandomBytes(bytes.data(), bytes.size(), 0)) << c.path;
    EXPECT_NE(bytes, Bytes{}) << c.path;
    EXPECT_FALSE(GetRandomBytes(bytes.data(), bytes.size(), 1)) << c.path;
    EXPECT_TRUE(assertions.Has(c.report, "random", c.line)) << c.path;
  }
}

TEST_F(RandomFallbackTest, FallbackIsNotTheTimeSeededGenerator) {
  Detail::ResetRandomDevicesForTesting("/nonexistent/random", "/nonexistent/random");
  // What the C generator seeded with the current time gives; the fallback must not
  // reproduce it, or every process started in the same second would share its GUIDs.
  const unsigned seed = static_cast<unsigned>(std::time(nullptr));
  std::srand(seed);
  Bytes predictable{};
  for (unsigned char& byte : predictable) byte = static_cast<unsigned char>(std::rand() & 0xFF);
  std::srand(seed);

  Bytes bytes{};
  ASSERT_TRUE(GetRandomBytes(bytes.data(), bytes.size(), 0));
  EXPECT_NE(bytes, predictable);
}

}  // namespace
}  // namespace Common
