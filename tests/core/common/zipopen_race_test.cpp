// Tests of the first opening of the resource module by several threads at once.
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "core/common/zipopen.h"

namespace Common {
namespace {

// Each loser of the race closes its own handle, which the leak check of the sanitizer build
// would otherwise report.
TEST(ResourceModuleRaceTest, ConcurrentFirstOpensAgreeOnOneHandle) {
  constexpr int kThreads = 4;
  std::latch start(kThreads);
  std::vector<ResourceApi::Module*> modules(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      modules[i] = OpenResourceModule();
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_NE(modules[0], nullptr);
  for (ResourceApi::Module* module : modules) EXPECT_EQ(module, modules[0]);
  EXPECT_EQ(OpenResourceModule(), modules[0]);
}

}  // namespace
}  // namespace Common
