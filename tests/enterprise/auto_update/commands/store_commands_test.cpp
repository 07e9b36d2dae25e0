// Tests of CreateUpdate, DeleteUpdate, the newest-update lookup and the update run's wait
// against the stand-in object store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enterprise/auto_update/commands/create_update_logic.h"
#include "enterprise/auto_update/commands/delete_update_logic.h"
#include "enterprise/auto_update/commands/factory_addons.h"
#include "enterprise/auto_update/commands/run_update_logic.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_getter.h"
#include "enterprise/common/vex/command/base_factory.h"
#include "host/tracekit/test_control.h"
#include "tests/enterprise/auto_update/commands/update_command_host.h"

namespace AutoUpdate::Commands {
namespace {

using UpdateTest::ChainOf;
using UpdateTest::Print;
using UpdateTest::UpdateCommandHost;

const Mek::Construction::UnitFactory* Memory() { return Mek::GetInMemoryUnitFactory(); }

// A stored update with the given key, platform and version.
std::shared_ptr<Mek::Construction::Unit> Update(std::uint64_t id, std::uint32_t os,
                                                std::uint32_t arch, const char16_t* version) {
  Mek::MutableUnit unit(*Dto::Update(Memory()).ExportUnit(), Memory());
  unit["ID"]["SequencedID"].Put(Memory()->CreateQword(id));
  unit["OS"].Put(Memory()->CreateDword(os));
  unit["Arch"].Put(Memory()->CreateDword(arch));
  unit["Version"].Put(Memory()->CreateString(version));
  unit["BuildUrl"].Put(Memory()->CreateString(u"http://127.0.0.1:1/" + std::u16string(version)));
  return unit.GetShared();
}

std::vector<std::string> LogLines() {
  std::vector<std::string> lines;
  for (const auto& line : HostTest::TraceKit::Take().lines) lines.push_back(line.text);
  return lines;
}

TEST(FindNewerUpdateTest, OneReportOfThisPlatformsUpdatesGivesTheNewest) {
  UpdateCommandHost host;
  host.Store().Seed(*Update(1, 1, 1, u"26.12"));
  host.Store().Seed(*Update(2, 2, 1, u"99"));  // another operating system
  host.Store().Seed(*Update(3, 1, 2, u"99"));  // another architecture
  host.Store().Seed(*Update(4, 1, 1, u"27"));
  host.Store().Seed(*Update(5, 1, 1, u"26.13"));
  Zar::SynchronousDataStore store(&host.registry.GetPostOffice(),
                                  &host.registry.GetObjectRegistry());
  const std::unique_ptr<Dto::Update> update = FindNewerUpdate(store, GetCurrentBuildInfo());
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(update->GetVersion(), "27");

  const std::vector<HostAgent::StoreOperation> operations = host.Store().GetOperations();
  ASSERT_EQ(operations.size(), 1u);
  EXPECT_EQ(operations[0].kind, HostAgent::StoreRequest::kReport);
  EXPECT_EQ(operations[0].options, nullptr);
  EXPECT_EQ(operations[0].reported, 3u);
  EXPECT_EQ(operations[0].site->file, "enterprise/auto_update/commands/common");
  EXPECT_EQ(Print(*operations[0].pattern),
            " Root (Composite)\n"
            "   [Is (Common::String) = AutoUpdate::Dto::Update]\n"
            "   Arch (j) = 1\n"
            "   OS (j) = 1\n");

  host.Store().ClearRecords();
  EXPECT_EQ(FindNewerUpdate(store, GetCurrentBuildInfo()), nullptr);
}

TEST(CreateUpdateLogicTest, TheSecondRunWithTheSameIdUpdatesTheOneStoredRecord) {
  UpdateCommandHost host;
  CreateUpdateFactoryAddon addon;
  for (const char16_t* version : {u"26.12", u"27"}) {
    Mek::MutableUnit argument = host.DefaultArgument(addon);
    argument["ID"]["SequencedID"].Put(Memory()->CreateQword(250));
    argument["Version"].Put(Memory()->CreateString(version));
    EXPECT_TRUE(host.Run(addon, *argument.GetShared()).IsSuccess());
  }
  const std::vector<HostAgent::StoredRecord> records = host.Store().GetRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(*Mek::Util::GetUnitValue<Common::String>(
                Mek::ConstUnit(records[0].object)["Version"].GetUnit()),
            u"27");
  std::vector<HostAgent::StoreRequest> kinds;
  for (const auto& operation : host.Store().GetOperations()) kinds.push_back(operation.kind);
  EXPECT_EQ(kinds.front(), HostAgent::StoreRequest::kReport);
  EXPECT_EQ(kinds.back(), HostAgent::StoreRequest::kUpdate);
}

TEST(DeleteUpdateLogicTest, DeletesEveryUpdateWithTheSequencedIdAndLogsIt) {
  const std::uint64_t kLargest = 18446744073709551615ULL;
  for (const std::uint64_t id : {std::uint64_t{7}, kLargest}) {
    UpdateCommandHost host;
    for (std::uint64_t i = 0; i < 3; ++i) {
      Mek::MutableUnit stored(*Update(id, 1, 1, u"27"), Memory());
      stored["ID"]["ID"].Put(
          Memory()->CreateGuid(Common::Guid{{static_cast<unsigned char>(i + 1)}}));
      host.Store().Seed(*stored.GetShared());
    }
    host.Store().Seed(*Update(8, 1, 1, u"27"));
    DeleteUpdateFactoryAddon addon;
    Mek::MutableUnit argument = host.DefaultArgument(addon);
    argument["SequencedID"].Put(Memory()->CreateQword(id));
    HostTest::TraceKit::Clear();
    EXPECT_TRUE(host.Run(addon, *argument.GetShared()).IsSuccess());
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"[AutoUpdate] DeleteUpdateLogic: " + std::to_string(id)}));
    const std::vector<HostAgent::StoredRecord> records = host.Store().GetRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Mek::Util::GetUnitValue<std::uint64_t>(
                  Mek::ConstUnit(records[0].object)["ID"]["SequencedID"].GetUnit()),
              8u);
  }
}

TEST(DeleteUpdateLogicTest, AnIdThatWasNeverSetOrIsNoQwordIsRefusedBeforeAnyRequest) {
  struct Case {
    const char* label;
    void (*edit)(Mek::MutableUnit&);
    std::vector<std::uint32_t> chain;
  };
  const Case cases[] = {
      {"still nil", [](Mek::MutableUnit&) {}, {0x1350016, 0xFA0018}},
      {"missing",
       [](Mek::MutableUnit& argument) {
         Mek::Util::DeleteProperty(argument.GetMutableUnit(), Mek::Name("SequencedID"));
       },
       {0x1350016, 0xFA0018}},
      {"a dword",
       [](Mek::MutableUnit& argument) { argument["SequencedID"].Put(Memory()->CreateDword(7)); },
       {0x1350016, 0xFA0018, 0xFA000A}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    UpdateCommandHost host;
    DeleteUpdateFactoryAddon addon;
    Mek::MutableUnit argument = host.DefaultArgument(addon);
    c.edit(argument);
    HostTest::TraceKit::Clear();
    EXPECT_EQ(ChainOf(host.Run(addon, *argument.GetShared())), c.chain);
    EXPECT_TRUE(host.Store().GetOperations().empty());
    EXPECT_TRUE(LogLines().empty());
  }
}

TEST(UpdateCommandsTest, AMissingRegistryFailsBeforeThePostOfficeIsAsked) {
  CreateUpdateFactoryAddon create;
  DeleteUpdateFactoryAddon remove;
  RunUpdateFactoryAddon run;
  for (Vex::FactoryAddon* addon : std::vector<Vex::FactoryAddon*>{&create, &remove, &run}) {
    UpdateCommandHost host;
    Mek::MutableUnit argument = host.DefaultArgument(*addon);
    if (addon == &remove) argument["SequencedID"].Put(Memory()->CreateQword(7));
    host.registry.SetState(273, HostAgent::ComponentState::kMissing);
    const std::size_t postOfficeQueries = host.registry.GetQueryCount(272);
    EXPECT_EQ(ChainOf(host.Run(*addon, *argument.GetShared())),
              (std::vector<std::uint32_t>{0x1350016, 0x17E000E}));
    EXPECT_EQ(host.registry.GetQueryCount(272), postOfficeQueries);
    EXPECT_TRUE(host.Store().GetOperations().empty());
  }
}

// A run whose waits between lookups are recorded and end as stopped.
class WaitRecordingRun final : public RunUpdateLogic {
 public:
  static inline std::vector<std::uint32_t> waits;

 protected:
  bool WaitForStop(std::uint32_t milliseconds) override {
    waits.push_back(milliseconds);
    return true;
  }
};

TEST(RunUpdateLogicTest, TheRunWaitsTenSecondsAfterALookupThatFoundNothing) {
  UpdateCommandHost host;
  Vex::Factories::Basic<WaitRecordingRun> factory({RunUpdateTypeId(), "default_queue", 0, u""});
  factory.SetHostServices(&host.registry);
  std::unique_ptr<Vex::Command> command;
  ASSERT_TRUE(factory.CreateCommand(*Dto::Empty(Memory()).ExportUnit(), command).IsSuccess());
  WaitRecordingRun::waits.clear();
  HostAgent::ActivityContext context(&host.registry);
  EXPECT_TRUE(command->Execute(context).IsSuccess());
  EXPECT_EQ(WaitRecordingRun::waits, std::vector<std::uint32_t>{10000});
  EXPECT_EQ(host.Store().GetOperations().size(), 1u);
}

TEST(DeleteUpdateLogicTest, ThePatternNamesTheTypeAndTheSequencedIdOnly) {
  EXPECT_EQ(Print(*MakeDeletionPattern(250, Memory())),
            " Root (Composite)\n"
            "   [Is (Common::String) = AutoUpdate::Dto::Update]\n"
            "   ID (Composite)\n"
            "     SequencedID (y) = 250\n");
}

}  // namespace
}  // namespace AutoUpdate::Commands
