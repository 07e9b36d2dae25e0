// Tests of the recursive mutex.
#include "core/common/unix/mutex.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/core/common/assertion_recorder.h"

namespace Common {
namespace {

// Checks recursion, exclusion and the report of a wrong unlock, using short-lived threads as the
// other party. Each is joined before its result is read.
constinit Mutex g_mutex;

TEST(Mutex, ConstantInitialisedGlobalIsRecursive) {
  g_mutex.Lock();
  g_mutex.Lock();
  g_mutex.Unlock();
  bool acquiredElsewhere = true;
  // The attempt needs another thread, since the owner itself could lock again.
  std::thread([&] { acquiredElsewhere = pthread_mutex_trylock(g_mutex.GetNative()) == 0; }).join();
  EXPECT_FALSE(acquiredElsewhere);
  g_mutex.Unlock();
  std::thread([&] {
    acquiredElsewhere = pthread_mutex_trylock(g_mutex.GetNative()) == 0;
    // Just the thread that took the mutex may release it.
    if (acquiredElsewhere) g_mutex.Unlock();
  }).join();
  EXPECT_TRUE(acquiredElsewhere);
}

TEST(Mutex, UnlockByNonOwnerIsReported) {
  Testing::AssertionRecorder recorder;
  Mutex mutex;
  mutex.Lock();
  std::thread([&] { mutex.Unlock(); }).join();
  // The foreign unlock changed nothing, so the owner still has to release.
  mutex.Unlock();
  EXPECT_EQ(recorder.Take(),
            (std::vector<std::string>{Testing::AssertionText(
                "ret == 0 && \"Probably unlock from non-owner thread!\"", "mutex_unix", 51)}));
}

}  // namespace
}  // namespace Common
