// Tests of events under contention: oldest waiter first, one release per Set, time-out races.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/common/unix/event.h"
#include "core/common/unix/thread.h"

namespace Common {
namespace {

// Waits until `count` threads are queued on the event; the queue is what the test is about,
// so there is no event to wait on instead.
void AwaitWaiters(Event& event, std::size_t count) {
  while (event.CountWaitersForTesting() < count) std::this_thread::yield();
}

struct Waiting {
  Event* event;
  std::atomic<int> result{-1};
};

std::int32_t WaitForever(void* raw) {
  auto* waiting = static_cast<Waiting*>(raw);
  waiting->result = waiting->event->Wait() ? 1 : 0;
  return 0;
}

TEST(EventConcurrency, AutoResetReleasesTheOldestWaiterFirst) {
  Event event(false, false);
  Waiting first{&event};
  Waiting second{&event};
  Thread firstThread(&WaitForever, &first);
  AwaitWaiters(event, 1);
  Thread secondThread(&WaitForever, &second);
  AwaitWaiters(event, 2);

  event.Set();
  EXPECT_TRUE(firstThread.Wait(60000));
  EXPECT_EQ(first.result, 1);
  EXPECT_EQ(second.result, -1);
  EXPECT_FALSE(event.Wait(0));

  event.Set();
  EXPECT_TRUE(secondThread.Wait(60000));
  EXPECT_EQ(second.result, 1);
}

// `count` threads that are all queued on the event once the constructor returns.
class WaiterGroup {
 public:
  WaiterGroup(Event& event, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      waiting_.push_back(std::make_unique<Waiting>());
      waiting_.back()->event = &event;
      threads_.push_back(std::make_unique<Thread>(&WaitForever, waiting_.back().get()));
    }
    AwaitWaiters(event, count);
  }

  void ExpectAllReleased() {
    for (auto& thread : threads_) EXPECT_TRUE(thread->Wait(60000));
    for (const auto& waiting : waiting_) EXPECT_EQ(waiting->result, 1);
  }

 private:
  std::vector<std::unique_ptr<Waiting>> waiting_;
  std::vector<std::unique_ptr<Thread>> threads_;
};

TEST(EventConcurrency, EachSetReleasesOneWaiter) {
  constexpr std::size_t kWaiters = 8;
  Event event(false, false);
  WaiterGroup group(event, kWaiters);
  for (std::size_t i = 0; i < kWaiters; ++i) event.Set();
  group.ExpectAllReleased();
  // Every signal went to a waiter; none is left in the event.
  EXPECT_FALSE(event.Wait(0));
}

TEST(EventConcurrency, ManualResetReleasesAllWaiters) {
  Event event(true, false);
  WaiterGroup group(event, 4);
  event.Set();
  group.ExpectAllReleased();
  EXPECT_TRUE(event.Wait(0));
}

TEST(EventConcurrency, SignalRacingATimeOutIsNeverLost) {
  for (int round = 0; round < 300; ++round) {
    Event event(false, false);
    std::atomic<bool> waiterResult{false};
    std::thread waiter([&] { waiterResult = event.Wait(1); });
    event.Set();
    waiter.join();
    // Either the waiter took the signal, or the event still holds it.
    EXPECT_NE(waiterResult.load(), event.Wait(0)) << round;
  }
}

}  // namespace
}  // namespace Common
