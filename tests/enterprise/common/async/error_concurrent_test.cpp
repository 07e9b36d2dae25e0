#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "enterprise/common/async/error.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

class AsyncErrorConcurrentTest : public AsyncTest::AssertionsFailTest {};

// The first use of a constant races here: every thread sees the one published error, and
// every other error that was built is freed (LeakSanitizer reports one that is not).
TEST_F(AsyncErrorConcurrentTest, RacingFirstUsesShareOnePublishedConstant) {
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<const Common::Error*> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      seen[i] = &Async::StepsFinished::Get();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const Common::Error* error : seen) EXPECT_EQ(error, &Async::StepsFinished::Get());
}

}  // namespace
