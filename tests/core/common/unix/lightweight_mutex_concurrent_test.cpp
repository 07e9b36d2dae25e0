// Tests of the lightweight lock under contention: exclusion, recursion, one semaphore.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/common/unix/event.h"
#include "core/common/unix/lightweight_mutex.h"
#include "core/common/unix/mutex.h"

namespace Common {
namespace {

constexpr int kThreads = 4;

// The workers start while this thread holds the lock; `whileHeld` runs before it lets go,
// so the start is contended however the threads are scheduled.
template <typename Lock, typename WhileHeld>
void ExpectMutualExclusion(Lock& lock, WhileHeld whileHeld) {
  constexpr int kRounds = 20000;
  long counter = 0;
  std::vector<std::thread> threads;
  lock.Lock();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        lock.Lock();
        lock.Lock();
        ++counter;
        lock.Unlock();
        lock.Unlock();
      }
    });
  }
  whileHeld();
  lock.Unlock();
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, long{kThreads} * kRounds);
}

TEST(MutexConcurrency, ExcludesOtherThreads) {
  Mutex mutex;
  ExpectMutualExclusion(mutex, [] {});
}

TEST(LightweightMutexConcurrency, ExcludesOtherThreadsWithOneSemaphore) {
  const auto before = Detail::GetLightweightMutexCounts();
  {
    LightweightMutex lock;
    ExpectMutualExclusion(lock, [&lock] {
      // Every worker has announced itself and waits.
      while (lock.GetLockCountForTesting() < 1 + kThreads) std::this_thread::yield();
    });
    const auto during = Detail::GetLightweightMutexCounts();
    EXPECT_EQ(during.created - before.created, 1U);
    EXPECT_EQ(during.destroyed, before.destroyed);
  }
  // The destructor gave the semaphore back.
  EXPECT_EQ(Detail::GetLightweightMutexCounts().destroyed - before.destroyed, 1U);
}

TEST(LightweightMutexConcurrency, SemaphoreIsCreatedOnceWhoeverComesFirst) {
  // Short hand-overs make the unlocking thread reach the semaphore before the waiter in
  // some rounds and after it in others.
  for (int round = 0; round < 200; ++round) {
    const auto before = Detail::GetLightweightMutexCounts();
    LightweightMutex lock;
    lock.Lock();
    std::atomic<bool> acquired{false};
    std::thread contender([&] {
      lock.Lock();
      acquired = true;
      lock.Unlock();
    });
    lock.Unlock();
    contender.join();
    EXPECT_TRUE(acquired);
    EXPECT_LE(Detail::GetLightweightMutexCounts().created - before.created, 1U);
  }
}

TEST(LightweightMutexConcurrency, OtherThreadWaitsForTheLastRecursiveUnlock) {
  LightweightMutex lock;
  for (int i = 0; i < 3; ++i) lock.Lock();
  Event trying(true, false);
  Event acquiredEvent(true, false);
  std::atomic<bool> acquired{false};
  std::thread contender([&] {
    trying.Set();
    lock.Lock();
    acquired = true;
    acquiredEvent.Set();
    lock.Unlock();
  });
  ASSERT_TRUE(trying.Wait(60000));
  lock.Unlock();
  lock.Unlock();
  EXPECT_FALSE(acquired);
  lock.Unlock();
  EXPECT_TRUE(acquiredEvent.Wait(60000));
  contender.join();
}

TEST(LightweightMutexConcurrency, DestroyWithQueuedWaitersLeavesTheSemaphoreToTheLast) {
  const auto before = Detail::GetLightweightMutexCounts();
  {
    LightweightMutex lock;
    lock.Lock();
    std::vector<std::thread> waiters;
    std::atomic<int> finished{0};
    for (int i = 0; i < 3; ++i) {
      waiters.emplace_back([&] {
        lock.Lock();
        ++finished;
        lock.Unlock();
      });
    }
    // Destroy from the owner: recursive lock, release attempt, unlock; waiters still queue.
    while (lock.GetLockCountForTesting() < 4) std::this_thread::yield();
    lock.Destroy();
    lock.Unlock();
    for (auto& waiter : waiters) waiter.join();
    EXPECT_EQ(finished, 3);
    const auto after = Detail::GetLightweightMutexCounts();
    // Once nobody waits any more the last holder freed it.
    EXPECT_EQ(after.created - before.created, after.destroyed - before.destroyed);
  }
}

}  // namespace
}  // namespace Common
