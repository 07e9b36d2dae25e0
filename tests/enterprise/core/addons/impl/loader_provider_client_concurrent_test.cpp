// The loader provider holder under initializations on several threads at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "enterprise/core/addons/impl/loader_provider_client.h"
#include "tests/core/common/assertion_recorder.h"

namespace {

using Core::AddonLoaderProviderClient;

// Every addon of one host gets the same provider, from whichever thread initializes it.
TEST(AddonLoaderProviderClientConcurrentTest, SameProviderFromManyThreadsNeverReports) {
  Core::AddonLoaderProvider& provider = Core::Detail::GetNullAddonLoaderProvider();
  Common::Testing::AssertionRecorder recorder;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&provider] {
      for (int i = 0; i < 2000; ++i) AddonLoaderProviderClient::SetInstance(&provider);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(recorder.Take().empty());
  AddonLoaderProviderClient::SetInstance(nullptr);
}

}  // namespace
