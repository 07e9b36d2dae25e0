// Tests of the update records, the empty argument and the option value.
#include "enterprise/auto_update/dto/update_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/path_utils.h"
#include "enterprise/common/mek/unit_printer.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_setter.h"
#include "enterprise/common/vex/command/plain_types_addon.h"
#include "host/agent/addon_queries.h"
#include "host/agent/type_registrar.h"

namespace {

std::string Dump(const Mek::View::Unit& unit) {
  return Common::Utf16ToUtf8String(Mek::Util::PrintUnit(unit).c_str());
}

const Mek::Construction::UnitFactory* Memory() { return Mek::GetInMemoryUnitFactory(); }

// Notes each report and lets the accessor go on.
class RecordingHandler final : public Mek::ErrorHandler {
 public:
  void PropertyNotFound(const Mek::Name& name) override {
    seen.push_back(std::string("missing ") + name.GetText());
  }
  void PropertyTypeMismatch(const Mek::Name& name, std::uint32_t, std::uint32_t) override {
    seen.push_back(std::string("kind ") + name.GetText());
  }
  void PropertyProcessingError(const Mek::Name& name, const Common::Error& error) override {
    seen.push_back(std::string("failed ") + name.GetText() + " " + std::to_string(error.GetCode()));
  }
  std::vector<std::string> seen;
};

TEST(UpdateRecordsTest, DefaultUnitsHoldEveryPropertyWithItsDefaultMarkedNil) {
  const struct {
    const char* type;
    std::unique_ptr<Mek::Construction::Unit> unit;
    const char* dump;
  } cases[] = {
      {"Update", AutoUpdate::Dto::Update(Memory()).ExportUnit(),
       " Root (Composite)\n"
       "   [Is (Common::String) = AutoUpdate::Dto::Update]\n"
       "   AllMachinesUpdated (b) = 0\n"
       "     [Nil (NIL)]\n"
       "   Arch (j) = 0\n"
       "     [Nil (NIL)]\n"
       "   BuildUrl (Common::String) = \n"
       "     [Nil (NIL)]\n"
       "   ID (Composite)\n"
       "     [Is (Common::String) = AutoUpdate::Dto::UpdateIdentity]\n"
       "     [Nil (NIL)]\n"
       "     [PrimaryKey (NIL)]\n"
       "     [Type (Common::String) = AutoUpdate::Dto::Update]\n"
       "     ID (Common::Guid) = 00000000-0000-0000-0000-000000000000\n"
       "       [Nil (NIL)]\n"
       "     SequencedID (y) = 0\n"
       "       [Nil (NIL)]\n"
       "   Locale (Common::String) = \n"
       "     [Nil (NIL)]\n"
       "   OS (j) = 0\n"
       "     [Nil (NIL)]\n"
       "   Version (Common::String) = \n"
       "     [Nil (NIL)]\n"},
      {"UpdateIdentity", AutoUpdate::Dto::UpdateIdentity(Memory()).ExportUnit(),
       " Root (Composite)\n"
       "   [Is (Common::String) = AutoUpdate::Dto::UpdateIdentity]\n"
       "   ID (Common::Guid) = 00000000-0000-0000-0000-000000000000\n"
       "     [Nil (NIL)]\n"
       "   SequencedID (y) = 0\n"
       "     [Nil (NIL)]\n"},
      {"Options", AutoUpdate::Dto::Options(Memory()).ExportUnit(),
       " Root (Composite)\n"
       "   [Is (Common::String) = AutoUpdate::Dto::Options]\n"
       "   [Is (Common::String) = Configuration::Option]\n"
       "   Update (j) = 0\n"
       "     [Nil (NIL)]\n"},
      {"Empty", AutoUpdate::Dto::Empty(Memory()).ExportUnit(),
       " Root (Composite)\n"
       "   [Is (Common::String) = AutoUpdate::Dto::Empty]\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(*c.unit), c.dump) << c.type;
}

TEST(UpdateRecordsTest, SetUpdateLeavesTheValueWithoutItsNilMark) {
  AutoUpdate::Dto::Options options(Memory());
  options.SetUpdate(1);
  EXPECT_EQ(Dump(options.Branch()),
            " Root (Composite)\n"
            "   [Is (Common::String) = AutoUpdate::Dto::Options]\n"
            "   [Is (Common::String) = Configuration::Option]\n"
            "   Update (j) = 1\n");
}

TEST(UpdateRecordsTest, SetUpdateAddsAMissingProperty) {
  AutoUpdate::Dto::Options options(Memory());
  Mek::Util::RemoveUnitByPath(options.Branch(), u"Update");
  options.SetUpdate(7);
  EXPECT_EQ(Dump(options.Branch()),
            " Root (Composite)\n"
            "   [Is (Common::String) = AutoUpdate::Dto::Options]\n"
            "   [Is (Common::String) = Configuration::Option]\n"
            "   Update (j) = 7\n");
}

TEST(UpdateRecordsTest, ReadingADefaultTextGivesItEmptyAndClearsItsNilMark) {
  AutoUpdate::Dto::Update update(Memory());
  EXPECT_EQ(update.GetVersion(), "");
  EXPECT_EQ(update.GetBuildUrl(), "");
  const Mek::View::Property* version = Mek::Util::FindProperty(update.Branch(), "Version");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(Dump(version->GetValue()), " Root (Common::String) = \n");
}

TEST(UpdateRecordsTest, MissingOrUnreadableTextsAreReportedToTheHandler) {
  RecordingHandler handler;
  AutoUpdate::Dto::Update update(Memory(), &handler);
  Mek::Util::RemoveUnitByPath(update.Branch(), u"Version");
  Mek::Util::RemoveUnitByPath(update.Branch(), u"BuildUrl");
  Mek::Util::AddProperty(update.Branch(), "BuildUrl", Memory()->CreateDword(3), *Memory());

  EXPECT_EQ(update.GetVersion(), "");
  EXPECT_EQ(update.GetBuildUrl(), "");
  ASSERT_EQ(handler.seen.size(), 2u);
  EXPECT_EQ(handler.seen[0], "missing Version");
  EXPECT_EQ(handler.seen[1].rfind("failed BuildUrl ", 0), 0u) << handler.seen[1];
}

TEST(UpdateRecordsTest, ReadsTheTextsItHolds) {
  AutoUpdate::Dto::Update update(Memory());
  Mek::Util::SetUnitValue(Mek::Util::FindProperty(update.Branch(), "Version")->GetValue(),
                          Common::String(u"26.12.1.0"));
  Mek::Util::SetUnitValue(Mek::Util::FindProperty(update.Branch(), "BuildUrl")->GetValue(),
                          Common::String(u"https://127.0.0.1/\u00e9"));
  EXPECT_EQ(update.GetVersion(), "26.12.1.0");
  EXPECT_EQ(update.GetBuildUrl(), "https://127.0.0.1/\xc3\xa9");
}

TEST(UpdateRecordsTest, ATextHoldingANulIsRefusedNotCut) {
  const struct {
    const char* name;
    std::string (AutoUpdate::Dto::Update::*get)() const;
    Common::String stored;
  } cases[] = {
      {"BuildUrl", &AutoUpdate::Dto::Update::GetBuildUrl,
       Common::String(u"https://127.0.0.1/setup\0https://elsewhere/x", 43)},
      {"Version", &AutoUpdate::Dto::Update::GetVersion, Common::String(u"26.12\0.9", 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHandler handler;
    AutoUpdate::Dto::Update update(Memory(), &handler);
    Mek::Util::SetUnitValue(Mek::Util::FindProperty(update.Branch(), Mek::Name(c.name))->GetValue(),
                            c.stored);
    EXPECT_EQ((update.*c.get)(), "");
    EXPECT_EQ(handler.seen, std::vector<std::string>{std::string("failed ") + c.name + " " +
                                                     std::to_string(0xFA001A)});

    // The default handler throws the refusal inside its processing error.
    AutoUpdate::Dto::Update thrown(Memory());
    Mek::Util::SetUnitValue(Mek::Util::FindProperty(thrown.Branch(), Mek::Name(c.name))->GetValue(),
                            c.stored);
    try {
      (thrown.*c.get)();
      ADD_FAILURE() << "read " << c.name;
    } catch (const Common::Error& error) {
      EXPECT_TRUE(error.Contains(0xFA001A)) << std::hex << error.GetCode();
    }
  }
}

TEST(UpdateRecordsTest, DefaultValueIsOneUnitPerTypeAndEqualToADefaultRecord) {
  const AutoUpdate::Dto::Update a(Memory());
  const AutoUpdate::Dto::Update b(Memory());
  EXPECT_EQ(&a.DefaultValue(), &b.DefaultValue());
  EXPECT_EQ(Dump(a.DefaultValue()), Dump(a.Branch()));
  const AutoUpdate::Dto::Options c(Memory());
  const AutoUpdate::Dto::Options d(Memory());
  EXPECT_EQ(&c.DefaultValue(), &d.DefaultValue());
  EXPECT_EQ(Dump(c.DefaultValue()), Dump(c.Branch()));
  EXPECT_NE(&c.DefaultValue(), &Configuration::Option::Default());
}

TEST(UpdateRecordsTest, TheStaticNamesAreTheRecordsVocabulary) {
  EXPECT_EQ(AutoUpdate::Dto::Update::TypeName(), u"AutoUpdate::Dto::Update");
  EXPECT_EQ(AutoUpdate::Dto::Options::TypeName(), u"AutoUpdate::Dto::Options");
  EXPECT_STREQ(AutoUpdate::Dto::Update::VersionName().GetText(), "Version");
  EXPECT_STREQ(AutoUpdate::Dto::Update::OSName().GetText(), "OS");
  EXPECT_STREQ(AutoUpdate::Dto::Update::ArchName().GetText(), "Arch");
}

TEST(UpdateRecordsTest, ThePlainTypesReachTheHostInUtf16OrderAsUtf8) {
  Vex::PlainTypesAddon addon;
  HostAgent::TypeRegistrar registrar;
  ASSERT_TRUE(addon.DeclareTypes(registrar).IsSuccess());
  std::vector<std::string> names;
  for (const HostAgent::DeclaredType& type : registrar.GetDeclared()) names.push_back(type.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"AutoUpdate::Dto::Empty", "AutoUpdate::Dto::Options",
                                      "AutoUpdate::Dto::Update", "AutoUpdate::Dto::UpdateIdentity",
                                      "Configuration::Filter", "Configuration::Option",
                                      "Configuration::OptionSet"}));
  ASSERT_EQ(registrar.GetDeclared().size(), 7u);
  EXPECT_EQ(registrar.GetDeclared()[2].function, &AutoUpdate::Dto::DeclareUpdate);
}

TEST(UpdateRecordsTest, TheStandInHostListsTheDeclaredTypesOfTheAddonItAsks) {
  Vex::PlainTypesAddon addon;
  const std::vector<std::string> lines = HostAgent::QueryAddon(addon, nullptr);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "version 1");
  EXPECT_EQ(lines[1], "declares the type \"AutoUpdate::Dto::Empty\"");
  EXPECT_EQ(lines[7], "declares the type \"Configuration::OptionSet\"");
}

}  // namespace
