// Tests of the options addon and its option provider.
#include "enterprise/auto_update/module/options_addon.h"

#include <gtest/gtest.h>

#include <string>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/unit_printer.h"
#include "host/agent/addon_queries.h"
#include "host/agent/component_registry.h"
#include "tests/enterprise/common/mek/failing_unit_factory.h"

namespace {

const Mek::Construction::UnitFactory* Memory() { return Mek::GetInMemoryUnitFactory(); }

TEST(OptionsAddonTest, AnswersItsNameVersionAndOptionAddonPart) {
  AutoUpdate::OptionsAddon addon;
  EXPECT_EQ(addon.GetName(), "UnnamedAddon");
  EXPECT_EQ(addon.GetVersion(), 1);
  EXPECT_EQ(addon.Cast("PN13Configuration11OptionAddonE"),
            static_cast<const Configuration::OptionAddon*>(&addon));
  EXPECT_EQ(addon.Cast("PN3Vex12FactoryAddonE"), nullptr);
  HostAgent::ComponentRegistry services;
  EXPECT_EQ(HostAgent::QueryAddon(addon, &services),
            (std::vector<std::string>{"version 1",
                                      "option type \"AutoUpdate::Dto::Options\", default made"}));
}

TEST(OptionsAddonTest, EveryProviderIsNewAndItsDefaultHasUpdateOneWithoutNil) {
  AutoUpdate::OptionsAddon addon;
  const auto first = addon.CreateProvider(Memory());
  const auto second = addon.CreateProvider(Memory());
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first->GetTypeName(), u"AutoUpdate::Dto::Options");

  const Configuration::Option option = first->CreateDefault();
  EXPECT_EQ(Common::Utf16ToUtf8String(Mek::Util::PrintUnit(option.Branch()).c_str()),
            " Root (Composite)\n"
            "   [Is (Common::String) = AutoUpdate::Dto::Options]\n"
            "   [Is (Common::String) = Configuration::Option]\n"
            "   Update (j) = 1\n");
}

TEST(OptionsAddonTest, ForeignExceptionsOfTheDefaultLeaveAsTheErrorsTheyStandFor) {
  AutoUpdate::OptionsAddon addon;
  const struct {
    Mek::Test::InjectedFailure failure;
    std::uint32_t code;
  } cases[] = {
      {Mek::Test::InjectedFailure::kStdException, 0xF90007},
      {Mek::Test::InjectedFailure::kOutOfMemory, 0xFFF2},
      {Mek::Test::InjectedFailure::kModuleError, Mek::Test::kInjectedFailureCode},
  };
  for (const auto& c : cases) {
    const Mek::Test::FailingUnitFactory failing(*Memory(), 1, c.failure);
    const auto provider = addon.CreateProvider(&failing);
    try {
      provider->CreateDefault();
      ADD_FAILURE() << "nothing was thrown for " << std::hex << c.code;
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetCode(), c.code);
    }
  }
}

}  // namespace
