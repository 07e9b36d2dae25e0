// Tests of events on one thread: reset kinds, tests without waiting and timed waits.
#include "core/common/unix/event.h"

#include <gtest/gtest.h>

namespace Common {
namespace {

TEST(Event, AutoResetIsConsumedByOneWait) {
  Event event(false, false);
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
  Event initiallySet(false, true);
  EXPECT_TRUE(initiallySet.Wait());
  EXPECT_FALSE(initiallySet.Wait(0));
}

TEST(Event, ManualResetStaysSet) {
  Event event(true, false);
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait());
}

TEST(Event, TimedWaitRunsOutAndLeavesNoWaiter) {
  Event event(false, false);
  EXPECT_FALSE(event.Wait(20));
  EXPECT_EQ(event.CountWaitersForTesting(), 0U);
  // The signal of a later Set is kept for the next wait, not given to the gone waiter.
  event.Set();
  EXPECT_TRUE(event.Wait(0));
}

}  // namespace
}  // namespace Common
