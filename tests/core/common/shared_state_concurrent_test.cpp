// Concurrent use of the process-wide random devices, user cache and executable cache.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/common/find_executable.h"
#include "core/common/guid.h"
#include "core/common/user_info.h"

namespace Common {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 200;

// Runs `body` on kThreads threads at once and counts the rounds it answers false.
template <typename Body>
int CountFailures(Body body) {
  std::atomic<int> failures{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        if (!body(t, round)) failures.fetch_add(1);
      }
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  return failures.load();
}

TEST(SharedStateConcurrentTest, GuidsFromManyThreads) {
  EXPECT_EQ(CountFailures([](int, int) {
              Guid guid;
              return GenerateGuid(guid, 0) && GuidToString(guid)[14] == '4';
            }),
            0);
}

TEST(SharedStateConcurrentTest, UserCacheFromManyThreads) {
  EXPECT_EQ(CountFailures([](int t, int round) {
              UserInfo info;
              return GetUserInfo(0, info, (round + t) % 16 == 0) && info.name == "root";
            }),
            0);
}

TEST(SharedStateConcurrentTest, ExecutableCacheFromManyThreads) {
  EXPECT_EQ(CountFailures([](int, int) { return FindExecutable("sh") == "/bin/sh"; }), 0);
}

}  // namespace
}  // namespace Common
