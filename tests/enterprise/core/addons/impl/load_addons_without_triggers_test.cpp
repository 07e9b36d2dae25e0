// Tests of LoadAddons in a process where no loading trigger was ever registered.
#include <gtest/gtest.h>

#include <memory>

#include "enterprise/core/addons/impl/addon_hand_over.h"
#include "ext/include/core/addons/load_addons.h"
#include "host/agent/registrar.h"
#include "tests/enterprise/core/addons/impl/test_addon.h"
#include "tests/enterprise/core/addons/impl/test_module.h"

namespace {

TEST(LoadAddonsWithoutTriggersTest, OnlyTheModuleRuns) {
  AddonTest::SetModule([](Core::AddonRegistrar& registrar) {
    Core::HandOverAddon(registrar, std::make_unique<AddonTest::TestAddon>("module addon"));
  });
  HostAgent::Registrar registrar;
  LoadAddons(registrar);
  AddonTest::SetModule(nullptr);

  EXPECT_EQ(AddonTest::GetModuleRuns(), 1);
  ASSERT_EQ(registrar.GetOffered().size(), 1U);
  EXPECT_EQ(registrar.GetOffered()[0].name, "module addon");
}

}  // namespace
