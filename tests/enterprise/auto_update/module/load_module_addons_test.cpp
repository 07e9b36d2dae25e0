// Tests of the module's load function against the stand-in registrar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enterprise/core/addons/impl/module.h"
#include "ext/include/vex/factory_addon.h"
#include "host/agent/component_registry.h"
#include "host/agent/registrar.h"

namespace {

std::vector<std::string> OfferedNames(const HostAgent::Registrar& registrar) {
  std::vector<std::string> names;
  for (const HostAgent::OfferedAddon& offered : registrar.GetOffered()) names.push_back(offered.name);
  return names;
}

const std::vector<std::string> kOrder = {"UnnamedAddon", "CreateUpdateFactoryAddOn",
                                         "DeleteUpdateFactoryAddOn", "RunUpdateFactoryAddOn"};

TEST(LoadModuleAddonsTest, HandsOverTheOptionsAddonThenTheThreeFactoryAddonsInOrder) {
  HostAgent::Registrar registrar;
  Core::Module module;
  LoadModuleAddons(module, registrar);
  ASSERT_EQ(OfferedNames(registrar), kOrder);

  const char* const ownKeys[] = {"PN10AutoUpdate12OptionsAddonE",
                                 "PN10AutoUpdate8Commands24CreateUpdateFactoryAddonE",
                                 "PN10AutoUpdate8Commands24DeleteUpdateFactoryAddonE",
                                 "PN10AutoUpdate8Commands21RunUpdateFactoryAddonE"};
  const auto& kept = registrar.GetKept();
  ASSERT_EQ(kept.size(), 4u);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE(kOrder[i]);
    EXPECT_NE(kept[i]->Cast(ownKeys[i]), nullptr);
    EXPECT_EQ(kept[i]->Cast("PN3Vex12FactoryAddonE") != nullptr, i > 0);
    EXPECT_EQ(kept[i]->Cast("PN13Configuration11OptionAddonE") != nullptr, i == 0);
  }

  // The factories the host gets: kinds 2, 2, 0 and business, business, not.
  HostAgent::ComponentRegistry services;
  const struct {
    std::int32_t kind;
    bool business;
  } expected[] = {{2, true}, {2, true}, {0, false}};
  for (std::size_t i = 1; i < kept.size(); ++i) {
    auto* addon = static_cast<Vex::FactoryAddon*>(
        const_cast<void*>(kept[i]->Cast("PN3Vex12FactoryAddonE")));
    Vex::CommandFactory* factory = nullptr;
    ASSERT_TRUE(addon->GetFactory(&services, factory).IsSuccess());
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->GetKind(), expected[i - 1].kind) << kOrder[i];
    EXPECT_EQ(factory->IsBusiness(), expected[i - 1].business) << kOrder[i];
    addon->ReleaseFactory();
  }
}

TEST(LoadModuleAddonsTest, AHostThatKeepsNoneIsStillOfferedEveryAddon) {
  HostAgent::Registrar registrar(HostAgent::Registrar::LeaveAll());
  Core::Module module;
  LoadModuleAddons(module, registrar);
  EXPECT_EQ(OfferedNames(registrar), kOrder);
  EXPECT_TRUE(registrar.GetKept().empty());
}

TEST(LoadModuleAddonsTest, AFailedHandOverStopsBeforeTheNextAddonIsMade) {
  HostAgent::Registrar registrar([](std::size_t index, const Core::Addon&) {
    if (index == 1) throw Common::Error(0x80004005, "refused", 0, "test", "AddAddon", 0);
    return true;
  });
  Core::Module module;
  EXPECT_THROW(LoadModuleAddons(module, registrar), Common::Error);
  EXPECT_EQ(registrar.GetOffered().size(), 1u);
  EXPECT_EQ(registrar.GetKept().size(), 1u);
}

}  // namespace
