// Tests of the millisecond wall clock.
#include "core/common/time_ms.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Brackets one reading of the tested clock between two readings of the system clock, all cut to
// whole milliseconds. Equal readings must pass, and the test relies on the wall clock not being
// set back meanwhile.
std::uint64_t SystemClockMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

TEST(GetTimeMs, IsTheWallClockInMilliseconds) {
  const std::uint64_t before = SystemClockMs();
  const std::uint64_t now = Common::GetTimeMs();
  const std::uint64_t after = SystemClockMs();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

}  // namespace
