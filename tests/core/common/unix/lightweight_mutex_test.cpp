// Tests of the lightweight lock on one thread: zero memory is free, recursion, no semaphore.
#include "core/common/unix/lightweight_mutex.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Common {
namespace {

constinit LightweightMutex g_lock;

TEST(LightweightMutex, ZeroMemoryIsAFreeLockAndRecursionNeedsNoSemaphore) {
  // A process-wide lock is nothing but zeroed memory until its first use.
  unsigned char bytes[sizeof g_lock];
  std::memcpy(bytes, static_cast<const void*>(&g_lock), sizeof bytes);
  for (const unsigned char byte : bytes) EXPECT_EQ(byte, 0);

  const auto before = Detail::GetLightweightMutexCounts();
  for (int i = 0; i < 3; ++i) g_lock.Lock();
  for (int i = 0; i < 3; ++i) g_lock.Unlock();
  g_lock.Lock();
  g_lock.Unlock();
  g_lock.Destroy();
  const auto after = Detail::GetLightweightMutexCounts();
  EXPECT_EQ(after.created, before.created);
  EXPECT_EQ(after.destroyed, before.destroyed);
}

}  // namespace
}  // namespace Common
