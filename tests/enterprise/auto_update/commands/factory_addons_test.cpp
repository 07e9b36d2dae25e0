// Tests of the update commands' factory addons and the factories they make.
#include "enterprise/auto_update/commands/factory_addons.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "enterprise/auto_update/commands/create_update_logic.h"
#include "enterprise/auto_update/commands/delete_update_logic.h"
#include "enterprise/auto_update/commands/run_update_logic.h"
#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/unit_compare.h"
#include "host/agent/component_registry.h"
#include "host/mek/test_control.h"

namespace {

template <typename Logic>
bool IsOf(Vex::Command* command) {
  return dynamic_cast<Logic*>(command) != nullptr;
}

TEST(UpdateFactoryAddonsTest, FactoriesDescribeTheirCommandAndCreateItsLogic) {
  const auto* memory = Mek::GetInMemoryUnitFactory();
  AutoUpdate::Commands::CreateUpdateFactoryAddon create;
  AutoUpdate::Commands::DeleteUpdateFactoryAddon remove;
  AutoUpdate::Commands::RunUpdateFactoryAddon run;
  const struct {
    Vex::BaseFactoryAddon* addon;
    const char* name;
    const char* typeId;
    std::int32_t kind;
    bool business;
    std::unique_ptr<Mek::Construction::Unit> defaultArgument;
    bool (*isLogic)(Vex::Command*);
  } cases[] = {
      {&create, "CreateUpdateFactoryAddOn", "6595C171-8AEA-4543-B306-A5C1FF47ADB9", 2, true,
       AutoUpdate::Dto::Update(memory).ExportUnit(),
       &IsOf<AutoUpdate::Commands::CreateUpdateLogic>},
      {&remove, "DeleteUpdateFactoryAddOn", "1F8F8526-80F7-4623-B386-6DE0A39945DC", 2, true,
       AutoUpdate::Dto::UpdateIdentity(memory).ExportUnit(),
       &IsOf<AutoUpdate::Commands::DeleteUpdateLogic>},
      {&run, "RunUpdateFactoryAddOn", "AE17F6A8-E645-4696-912E-03FA41399658", 0, false,
       AutoUpdate::Dto::Empty(memory).ExportUnit(), &IsOf<AutoUpdate::Commands::RunUpdateLogic>},
  };
  HostAgent::ComponentRegistry services;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.addon->GetName(), c.name);
    EXPECT_EQ(c.addon->GetVersion(), 1);
    EXPECT_NE(c.addon->Cast("PN3Vex12FactoryAddonE"), nullptr);
    Vex::CommandFactory* factory = nullptr;
    ASSERT_TRUE(c.addon->GetFactory(&services, factory).IsSuccess());
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(Common::GuidToString(factory->GetTypeId()), c.typeId);
    EXPECT_EQ(factory->GetQueueName(), "default_queue");
    EXPECT_EQ(factory->GetKind(), c.kind);
    EXPECT_EQ(factory->IsBusiness(), c.business);

    const std::shared_ptr<Mek::View::Unit> argument = factory->CreateDefaultArgument();
    ASSERT_NE(argument, nullptr);
    EXPECT_EQ(Mek::Util::Compare(*argument, *c.defaultArgument), 0);

    std::unique_ptr<Vex::Command> command;
    ASSERT_TRUE(factory->CreateCommand(*argument, command).IsSuccess());
    EXPECT_TRUE(c.isLogic(command.get()));
    auto* base = dynamic_cast<Vex::CommandBase*>(command.get());
    ASSERT_NE(base, nullptr);
    // Every command object runs as a business command, whatever its factory's category.
    EXPECT_TRUE(base->IsBusiness());
    EXPECT_EQ(base->GetTypeId(), factory->GetTypeId());
    c.addon->ReleaseFactory();
  }
}

// The host hands out no unit factory while it lives, as a host without one does.
struct WithheldUnitFactory {
  WithheldUnitFactory() { HostTest::SetViewUnitFactoryWithheld(true); }
  ~WithheldUnitFactory() { HostTest::SetViewUnitFactoryWithheld(false); }
};

TEST(UpdateFactoryAddonsTest, AHostWithoutAUnitFactoryGetsNoCommandButTheNotCreatedError) {
  const auto* memory = Mek::GetInMemoryUnitFactory();
  AutoUpdate::Commands::CreateUpdateFactoryAddon create;
  AutoUpdate::Commands::DeleteUpdateFactoryAddon remove;
  AutoUpdate::Commands::RunUpdateFactoryAddon run;
  const struct {
    Vex::BaseFactoryAddon* addon;
    std::unique_ptr<Mek::Construction::Unit> argument;
  } cases[] = {
      {&create, AutoUpdate::Dto::Update(memory).ExportUnit()},
      {&remove, AutoUpdate::Dto::UpdateIdentity(memory).ExportUnit()},
      {&run, AutoUpdate::Dto::Empty(memory).ExportUnit()},
  };
  HostAgent::ComponentRegistry services;
  const WithheldUnitFactory withheld;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addon->GetName());
    Vex::CommandFactory* factory = nullptr;
    ASSERT_TRUE(c.addon->GetFactory(&services, factory).IsSuccess());
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<Vex::Command> command;
    const Common::Error created = factory->CreateCommand(*c.argument, command);
    EXPECT_EQ(created.GetCode(), 0x1350015u);
    EXPECT_TRUE(created.Contains(Mek::Util::kUndefinedFactoryErrorCode));
    EXPECT_EQ(command, nullptr);
    c.addon->ReleaseFactory();
  }
}

}  // namespace
