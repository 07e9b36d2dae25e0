// Tests of the option addon interfaces as the host reaches them.
#include "ext/include/configuration/option_addon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enterprise/core/addons/impl/addon_impl.h"
#include "host/agent/addon_queries.h"

namespace {

class TestOptionProvider final : public Configuration::OptionProvider {
 public:
  explicit TestOptionProvider(const Mek::Construction::UnitFactory* factory)
      : factory_(factory) {}
  Common::String GetTypeName() override { return u"Configuration::Option"; }
  Configuration::Option CreateDefault() override { return Configuration::Option(factory_); }

 private:
  const Mek::Construction::UnitFactory* factory_;
};

class TestOptionAddon final : public Core::AddOnImplBase<Configuration::OptionAddon> {
 public:
  TestOptionAddon() : AddOnImplBase("TestOptionAddon", 1) {}
  std::unique_ptr<Configuration::OptionProvider> CreateProvider(
      const Mek::Construction::UnitFactory* factory) override {
    return std::make_unique<TestOptionProvider>(factory);
  }
};

TEST(OptionAddonTest, TheHostFindsTheOptionAddonByItsCastNameAndGetsTheDefault) {
  TestOptionAddon addon;
  EXPECT_EQ(addon.Cast("PN13Configuration11OptionAddonE"),
            static_cast<const Configuration::OptionAddon*>(&addon));
  EXPECT_EQ(HostAgent::QueryAddon(addon, nullptr),
            (std::vector<std::string>{"version 1",
                                      "option type \"Configuration::Option\", default made"}));
}

}  // namespace
