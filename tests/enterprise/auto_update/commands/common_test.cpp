// Tests of the update commands' classes and of the logging helpers they write with.
#include "enterprise/auto_update/commands/common.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/common/localized_text.h"
#include "enterprise/common/mek/const_unit.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/unit_compare.h"
#include "enterprise/common/vex/command/base_factory.h"
#include "enterprise/common/vex/command/base_factory_addon.h"
#include "ext/include/logging/log"
#include "host/agent/addon_queries.h"
#include "host/agent/component_registry.h"
#include "host/tracekit/test_control.h"
#include "tests/core/common/assertion_recorder.h"

namespace {

// Small logic classes: the real ones do their work elsewhere.
class CreateUpdateTestLogic final : public AutoUpdate::Commands::CreateUpdate {
 public:
  void RunLogic() override {}
};
class DeleteUpdateTestLogic final : public AutoUpdate::Commands::DeleteUpdate {
 public:
  void RunLogic() override {}
};
class RunUpdateTestLogic final : public AutoUpdate::Commands::RunUpdate {
 public:
  void RunLogic() override {}
};

Common::String Localized(Common::MessageKey key) { return Common::GetLocalizedText(key); }

TEST(UpdateCommandsTest, AnswerTheirTypeIdsNamesAndDescriptionsAndAreBusiness) {
  CreateUpdateTestLogic create;
  DeleteUpdateTestLogic remove;
  RunUpdateTestLogic run;
  const struct {
    Vex::CommandBase* command;
    const char* id;
    Common::MessageKey name;
    Common::MessageKey description;
  } cases[] = {
      {&create, "6595C171-8AEA-4543-B306-A5C1FF47ADB9",
       Common::MessageKey::AutoUpdateCreateUpdateName,
       Common::MessageKey::AutoUpdateCreateUpdateDescription},
      {&remove, "1F8F8526-80F7-4623-B386-6DE0A39945DC",
       Common::MessageKey::AutoUpdateDeleteUpdateName,
       Common::MessageKey::AutoUpdateDeleteUpdateDescription},
      {&run, "AE17F6A8-E645-4696-912E-03FA41399658", Common::MessageKey::AutoUpdateRunUpdateName,
       Common::MessageKey::AutoUpdateRunUpdateDescription},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Common::GuidToString(c.command->GetTypeId()), c.id);
    EXPECT_EQ(c.command->GetName(), Localized(c.name)) << c.id;
    EXPECT_EQ(c.command->GetDescription(), Localized(c.description)) << c.id;
    EXPECT_FALSE(c.command->GetName().empty()) << c.id;
    EXPECT_TRUE(c.command->IsBusiness()) << c.id;
  }
  EXPECT_EQ(AutoUpdate::Commands::CreateUpdateTypeId(), create.GetTypeId());
  EXPECT_EQ(AutoUpdate::Commands::DeleteUpdateTypeId(), remove.GetTypeId());
  EXPECT_EQ(AutoUpdate::Commands::RunUpdateTypeId(), run.GetTypeId());
}

TEST(UpdateCommandsTest, AnArgumentOfAnotherTypeStillGivesARecordOfTheCommandsType) {
  HostAgent::ComponentRegistry registry;
  Vex::Factories::Basic<RunUpdateTestLogic> factory(
      {AutoUpdate::Commands::RunUpdateTypeId(), "default_queue", 0, u""});
  factory.SetHostServices(&registry);
  const auto* memory = Mek::GetInMemoryUnitFactory();
  const std::unique_ptr<Mek::Construction::Unit> update =
      AutoUpdate::Dto::Update(memory).ExportUnit();

  std::unique_ptr<Vex::Command> command;
  ASSERT_TRUE(factory.CreateCommand(*update, command).IsSuccess());
  auto* run = dynamic_cast<RunUpdateTestLogic*>(command.get());
  ASSERT_NE(run, nullptr);
  // An empty record over a copy of the update's unit, with the empty record's default.
  EXPECT_EQ(Mek::Util::Compare(run->GetArgument().Branch(), *update), 0);
  EXPECT_NE(&run->GetArgument().Branch(), update.get());
  EXPECT_EQ(&run->GetArgument().DefaultValue(), &AutoUpdate::Dto::Empty(memory).DefaultValue());
  EXPECT_EQ(factory.GetTypeId(), run->GetTypeId());
}

class RunUpdateTestAddon final : public Vex::BaseFactoryAddon {
 public:
  std::string GetName() const override { return "RunUpdateTestAddon"; }

 protected:
  std::unique_ptr<Vex::CommandFactory> CreateFactory(Runtime::ComponentRegistry*) override {
    return nullptr;
  }
  std::unique_ptr<Vex::BaseCommandFactory> CreateFactory() override {
    return std::make_unique<Vex::Factories::Basic<RunUpdateTestLogic>>(
        Vex::FactoryDescriptor{AutoUpdate::Commands::RunUpdateTypeId(), "default_queue", 0, u""});
  }
};

TEST(UpdateCommandsTest, TheStandInHostDescribesTheFactoryOfAFactoryAddon) {
  HostAgent::ComponentRegistry registry;
  RunUpdateTestAddon addon;
  EXPECT_EQ(HostAgent::QueryAddon(addon, &registry),
            (std::vector<std::string>{"version 1",
                                      "factory: type AE17F6A8-E645-4696-912E-03FA41399658, queue "
                                      "\"default_queue\", kind 0, not business"}));
}

TEST(CurrentBuildInfoTest, IsLinuxX64AtThisBuildsVersion) {
  const AutoUpdate::Commands::CurrentBuildInfo build = AutoUpdate::Commands::GetCurrentBuildInfo();
  EXPECT_EQ(build.os, 1u);
  EXPECT_EQ(build.arch, 1u);
  EXPECT_EQ(build.version.GetText(), "26.11.43601.0");
}

// A stored update as the store reports it; "BuildUrl" tells the records apart.
std::shared_ptr<const Mek::View::Unit> Stored(const char16_t* version, std::size_t index) {
  const auto* memory = Mek::GetInMemoryUnitFactory();
  Mek::MutableUnit unit(*AutoUpdate::Dto::Update(memory).ExportUnit(), memory);
  if (version != nullptr) {
    unit["Version"].Put(memory->CreateString(version));
  } else {
    Mek::Util::DeleteProperty(unit.GetMutableUnit(), Mek::Name("Version"));
  }
  unit["BuildUrl"].Put(memory->CreateString(u"record " + std::u16string(1, u'0' + index)));
  return unit.GetShared();
}

TEST(SelectNewerUpdateTest, ReturnsTheGreatestVersionOnlyWhenNewerThanThisBuild) {
  const struct {
    std::vector<const char16_t*> versions;
    int chosen;  // -1: none
  } cases[] = {
      {{}, -1},
      {{u"26.11.43601.0"}, -1},
      {{u"26.11.43601.1"}, 0},
      {{u"27"}, 0},
      {{u"26.12", u"27", u"26.13"}, 1},
      {{u"27.0.0.1", u"27.0.0.1"}, 0},
      {{u"26.11.43601.9", u"26.11.43601.10"}, 1},
      {{u"26.11.43601.10", u"26.11.43601.9"}, 0},
      {{u"26.11.43600.9", u"26.11.43601.0"}, -1},
      // Digits only: a sign is no version, and so never newer.
      {{u"-1"}, -1},
      {{u"-1", u"26.11.43601.1"}, 1},
      {{u"27 ", u"26.11.43601.1"}, 1},
  };
  const AutoUpdate::Commands::CurrentBuildInfo build = AutoUpdate::Commands::GetCurrentBuildInfo();
  for (const auto& c : cases) {
    std::vector<std::shared_ptr<const Mek::View::Unit>> reported;
    std::string label;
    for (const char16_t* version : c.versions) {
      reported.push_back(Stored(version, reported.size()));
      label += Common::Utf16ToUtf8String(version) + " ";
    }
    const std::unique_ptr<AutoUpdate::Dto::Update> update =
        AutoUpdate::Commands::SelectNewerUpdate(reported, build, Mek::GetInMemoryUnitFactory());
    if (c.chosen < 0) {
      EXPECT_EQ(update, nullptr) << label;
      continue;
    }
    ASSERT_NE(update, nullptr) << label;
    EXPECT_EQ(update->GetBuildUrl(), "record " + std::to_string(c.chosen)) << label;
    // A copy: the reported unit stays as it was.
    EXPECT_NE(&update->Branch(), reported[static_cast<std::size_t>(c.chosen)].get()) << label;
  }
}

TEST(SelectNewerUpdateTest, ARecordWithoutATextVersionFailsTheLookup) {
  const auto* memory = Mek::GetInMemoryUnitFactory();
  const AutoUpdate::Commands::CurrentBuildInfo build = AutoUpdate::Commands::GetCurrentBuildInfo();
  Mek::MutableUnit number(*Stored(u"27", 1), memory);
  number["Version"].Put(memory->CreateDword(27));
  const struct {
    const char* label;
    std::vector<std::shared_ptr<const Mek::View::Unit>> reported;
    std::uint32_t code;
  } cases[] = {
      {"missing next to another", {Stored(u"27", 0), Stored(nullptr, 1)}, Mek::kHandleErrorCode},
      {"a number", {Stored(u"27", 0), number.GetShared()}, 0xFA000A},
      // The chosen record's own accessor reports it through the default handler.
      {"missing alone", {Stored(nullptr, 0)}, 0xFA000D},
  };
  for (const auto& c : cases) {
    try {
      AutoUpdate::Commands::SelectNewerUpdate(c.reported, build, memory);
      ADD_FAILURE() << c.label << ": nothing was thrown";
    } catch (const Common::Error& error) {
      EXPECT_TRUE(error.Contains(c.code)) << c.label << ": " << std::hex << error.GetCode();
    }
  }
}

TEST(LogHelpersTest, LinesReachTheLoggingLibraryWithLevelAndContext) {
  HostTest::TraceKit::Clear();
  LogPrintf(nullptr, 2, "[AutoUpdate] %s %u.", "found", 7u);
  LogTemplate(nullptr, 2, "[AutoUpdate] Update to version '{0}' (url:'{1}').", "26.12.1.0",
              "https://127.0.0.1/a");
  const HostTest::TraceKit::Journal journal = HostTest::TraceKit::Take();
  ASSERT_EQ(journal.lines.size(), 2u);
  EXPECT_EQ(journal.lines[0].text, "[AutoUpdate] found 7.");
  EXPECT_EQ(journal.lines[1].text,
            "[AutoUpdate] Update to version '26.12.1.0' (url:'https://127.0.0.1/a').");
  for (const auto& line : journal.lines) {
    EXPECT_EQ(line.level, 2);
    EXPECT_EQ(line.context, nullptr);
    EXPECT_EQ(line.lineTag, 0u);
  }
}

TEST(LogHelpersTest, ANullFormatIsReportedAndAnEmptyTemplateWritesNothing) {
  HostTest::TraceKit::Clear();
  {
    Common::Testing::AssertionRecorder assertions;
    LogPrintf(nullptr, 2, nullptr);
    const std::vector<std::string> reports = assertions.Take();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("Assertion failed: format, file ext/include/logging/log, line ", 0),
              0u)
        << reports[0];
  }
  LogTemplate(nullptr, 2, "{0}{1}", "", "");
  EXPECT_TRUE(HostTest::TraceKit::Take().lines.empty());
}

}  // namespace
