// Tests of the lazily made process-wide unit under concurrent first use.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "enterprise/common/mek/static_instance.h"
#include "enterprise/common/mek/view_unit_factory.h"
#include "host/mek/test_control.h"

namespace Mek {
namespace {

// Holds every creator until two are inside, so both threads create before either swaps.
std::mutex g_mutex;
std::condition_variable g_changed;
int g_creating = 0;

std::unique_ptr<Construction::Unit> CreateWhenBothCreate() {
  std::unique_lock lock(g_mutex);
  ++g_creating;
  g_changed.notify_all();
  const bool both =
      g_changed.wait_for(lock, std::chrono::seconds(30), [] { return g_creating >= 2; });
  EXPECT_TRUE(both);
  return GetViewUnitFactory()->CreateComposite();
}

TEST(StaticInstanceConcurrency, RacingFirstCallsAgreeAndTheLoserIsDestroyed) {
  const std::int64_t before = HostTest::GetLiveMekObjectCount();
  {
    Util::StaticInstance instance(&CreateWhenBothCreate);
    Construction::Unit* seen[2] = {};
    std::thread other([&] { seen[1] = instance.Get(); });
    seen[0] = instance.Get();
    other.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(g_creating, 2);
    EXPECT_EQ(HostTest::GetLiveMekObjectCount(), before + 1);
    EXPECT_EQ(instance.Get(), seen[0]);
    EXPECT_EQ(g_creating, 2);
  }
  EXPECT_EQ(HostTest::GetLiveMekObjectCount(), before);
}

}  // namespace
}  // namespace Mek
