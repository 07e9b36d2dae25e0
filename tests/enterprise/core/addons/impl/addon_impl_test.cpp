// Tests of the addon implementation bases: cast table, name, version and Initialize.
#include "enterprise/core/addons/impl/addon_impl.h"

#include <gtest/gtest.h>

#include "core/common/trace.h"
#include "enterprise/core/addons/impl/loader_provider_client.h"
#include "tests/core/common/assertion_recorder.h"
#include "tests/enterprise/core/addons/impl/test_addon.h"

namespace {

using AddonTest::ProbeAddon;
using AddonTest::TestAddon;

// The host holds a Core::Addon and asks for the interface by the ABI's name of its pointer.
TEST(AddonImplTest, InterfaceIsFoundByItsPointerTypeName) {
  const TestAddon addon("probe");
  const Core::Addon& asHostSeesIt = addon;
  const void* found = asHostSeesIt.Cast("PN9AddonTest10ProbeAddonE");
  EXPECT_EQ(found, static_cast<const ProbeAddon*>(&addon));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(static_cast<const ProbeAddon*>(found)->Probe(), 7);
  EXPECT_EQ(asHostSeesIt.Cast("N9AddonTest10ProbeAddonE"), nullptr);
}

TEST(AddonImplTest, NameIsACopyAndVersionIsTheOneGivenAtConstruction) {
  const TestAddon addon("UnnamedAddon", 5);
  std::string name = addon.GetName();
  name += " changed";
  EXPECT_EQ(addon.GetName(), "UnnamedAddon");
  EXPECT_EQ(addon.GetVersion(), 5);
}

TEST(AddonImplTest, EveryInitializeSetsTheThresholdAndTheLastOneStays) {
  TestAddon first("first");
  TestAddon second("second");
  Core::AddonLoaderProvider& provider = Core::Detail::GetNullAddonLoaderProvider();
  first.Initialize({&provider, 3});
  EXPECT_EQ(Common::GetTraceThreshold(), 3);
  second.Initialize({&provider, 1});
  EXPECT_EQ(Common::GetTraceThreshold(), 1);

  Common::SetTraceThreshold(2);
  const Common::Testing::AssertionRecorder forgetProvider;
  Core::AddonLoaderProviderClient::SetInstance(nullptr);
}

}  // namespace
