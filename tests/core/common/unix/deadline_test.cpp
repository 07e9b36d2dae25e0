// Tests of the deadlines of timed waits.
#include "core/common/unix/deadline.h"

#include <gtest/gtest.h>

namespace Common {
namespace {

// Adds milliseconds to a start time and checks that the nanoseconds stay below one second, the
// excess carried over.
TEST(Deadline, MillisecondsCarryIntoSeconds) {
  struct Case {
    timespec start;
    std::uint32_t milliseconds;
    timespec expected;
  };
  // In the second row 600000000 + 500000000 gives 1100000000, so one second is carried: 10 + 1 + 1
  // = 12, with 100000000 left.
  const Case cases[] = {
      {{10, 0}, 1500, {11, 500000000}},
      {{10, 600000000}, 1500, {12, 100000000}},
      {{10, 999999999}, 1, {11, 999999}},
      {{0, 0}, 0xFFFFFFFFU, {4294967, 295000000}},
  };
  for (const Case& c : cases) {
    const timespec deadline = Detail::AddMilliseconds(c.start, c.milliseconds);
    EXPECT_EQ(deadline.tv_sec, c.expected.tv_sec) << c.milliseconds;
    EXPECT_EQ(deadline.tv_nsec, c.expected.tv_nsec) << c.milliseconds;
  }
}

}  // namespace
}  // namespace Common
