// Tests of temporary names, the default temporary path and the preparation of locations.
#include "enterprise/installer/resource_temp_dir/paths.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/include/file/file_error.h"
#include "tests/core/file/unix/scratch.h"
#include "tests/enterprise/installer/resource_temp_dir/temp_dir_test_support.h"
#include "tests/support/private_var_lib.h"

namespace EnterpriseInstaller {
namespace {

using Testing::ModeOf;
using Testing::Narrow;

constexpr std::uint32_t kAlreadyExists = ToCode(FileErrorCode::AlreadyExists);

TEST(TempPathsTest, NamesAreNewUpperCaseVersion4Guids) {
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  const std::string first = Narrow(GenerateTempName());
  const std::string second = Narrow(GenerateTempName());
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_TRUE(std::regex_match(second, form)) << second;
  EXPECT_NE(first, second);
}

TEST(TempPathsTest, DefaultPathIsTheCompanyTempFolderUnderVarLib) {
  EXPECT_EQ(GetDefaultTempDirPath(), u"/var/lib/Orvanta/Temp/");
}

TEST(TempPathsTest, OnlyOnePlainComponentNamesTheCompanyFolder) {
  const struct {
    const char16_t* text;
    bool plain;
  } cases[] = {
      {u"Orvanta", true}, {u"Orvanta Labs", true}, {u"", false},    {nullptr, false},
      {u".", false},      {u"..", false},          {u"a/b", false}, {u"/Orvanta", false},
      {u"a\\b", false},   {u"...", true},          {u"..a", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Detail::IsPlainPathComponent(c.text), c.plain)
        << (c.text ? Narrow(c.text) : std::string("(null)"));
  }
}

TEST(TempPathsTest, PrepareLocationMakesTheBaseAndAnOwnerOnlyDirectory) {
  const FileTest::ScratchDir scratch;
  const std::string base = scratch / "a/b";
  const std::unique_ptr<rio_dir> dir =
      PrepareLocation(Common::StringFromUtf8(base.c_str()), u"NAME");
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(Narrow(dir->GetDirPath()), base + "/NAME/");
  EXPECT_EQ(ModeOf(base + "/NAME"), 0700);
}

TEST(TempPathsTest, PrepareLocationRefusesAnExistingNameAndLeavesItAlone) {
  const FileTest::ScratchDir scratch;
  std::filesystem::create_directory(scratch / "NAME");
  scratch.WriteFile("NAME/kept", "data");
  try {
    PrepareLocation(Common::StringFromUtf8(scratch.Path().c_str()), u"NAME");
    FAIL() << "an existing directory was accepted";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), kAlreadyExists);
  }
  EXPECT_EQ(FileTest::ReadWholeFile(scratch / "NAME/kept"), "data");
}

TEST(TempPathsTest, PrepareLocationBelowAFileThrowsAndMakesNothing) {
  const FileTest::ScratchDir scratch;
  scratch.WriteFile("file", "");
  EXPECT_THROW(PrepareLocation(Common::StringFromUtf8((scratch / "file/base").c_str()), u"NAME"),
               Common::Error);
  EXPECT_EQ(ModeOf(scratch / "file/base"), -1);
}

TEST(TempPathsTest, ATakenNameIsReplacedAFewTimesThenRefused) {
  ASSERT_TRUE(TestSupport::InPrivateVarLib([] {
    PrepareLocation(Common::String(), u"TAKEN");
    int calls = 0;
    const std::unique_ptr<rio_dir> dir = Detail::PrepareUniqueLocation(
        [&] { return ++calls < Detail::kTempNameAttempts ? Common::String(u"TAKEN") : u"FRESH"; });
    EXPECT_EQ(Narrow(dir->GetDirPath()), "/var/lib/Orvanta/Temp/FRESH/");
    EXPECT_EQ(calls, Detail::kTempNameAttempts);

    calls = 0;
    try {
      Detail::PrepareUniqueLocation([&] {
        ++calls;
        return Common::String(u"TAKEN");
      });
      ADD_FAILURE() << "a taken name was accepted";
    } catch (const Common::Error& error) {
      EXPECT_TRUE(error.Contains(kAlreadyExists));
    }
    EXPECT_EQ(calls, Detail::kTempNameAttempts);
    EXPECT_EQ(Testing::ListTempFolder(), (std::set<std::string>{"FRESH", "TAKEN"}));
  }));
}

}  // namespace
}  // namespace EnterpriseInstaller
