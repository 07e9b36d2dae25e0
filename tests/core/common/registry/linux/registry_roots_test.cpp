// The roots of the store under "/etc/Orvanta" and the user's directory, and the read
// functions; every case runs in a child whose "/etc" is a private tmpfs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/include/common/registry/helpers"
#include "tests/core/common/registry/linux/registry_test_support.h"

namespace {

using Common::RegKey;
using Common::RegValueData;
using Common::String;
using RegistryTest::KeyFile;
using RegistryTest::RunWithPrivateEtc;

// The path has no root name in it, since the root is passed to the read functions as a separate
// number.
constexpr char16_t kProxyKey[] = u"Software\\Orvanta\\Global\\HttpProxy";

// The path is absolute and real, so call this only inside RunWithPrivateEtc; elsewhere it would
// write to the system's own "/etc".
void WriteProxyFile() {
  std::filesystem::create_directories("/etc/Orvanta");
  // The stream is a temporary and closes at the end of the statement, so the file is complete when
  // a caller reads it.
  std::ofstream("/etc/Orvanta/Global.config")
      << KeyFile("Global",
                 "\t<key name=\"HttpProxy\">\r\n"
                 "\t\t<value name=\"Enabled\" type=\"Tdword\">\"1\"</value>\r\n"
                 "\t\t<value name=\"Host\" type=\"TString\">\"h2\"</value>\r\n"
                 "\t\t<value name=\"Limit\" type=\"Tqword\">\"7\"</value>\r\n"
                 "\t</key>\r\n");
}

TEST(RegistryRoots, TheMachineProxyKeyIsReadFromGlobalConfig) {
  RunWithPrivateEtc([](const std::string&) {
    WriteProxyFile();
    RegValueData data;
    // The untyped read hands back whatever type is stored, here a string, and finds the value
    // despite the lower-case name.
    ASSERT_TRUE(
        Common::ReadRegistryValue(Common::kRegistryLocalMachine, kProxyKey, u"host", data, false)
            .IsSuccess());
    EXPECT_EQ(data, RegValueData(String(u"h2")));
    // The typed read takes its expected type from the output variable: a 32-bit number here, a
    // string for the next value.
    std::uint32_t enabled = 0;
    EXPECT_TRUE(
        RegistryReadValue(Common::kRegistryLocalMachine, kProxyKey, u"Enabled", enabled, false)
            .IsSuccess());
    EXPECT_EQ(enabled, 1u);
    String host;
    EXPECT_TRUE(RegistryReadValue(Common::kRegistryLocalMachine, kProxyKey, u"Host", host, false)
                    .IsSuccess());
    EXPECT_EQ(host, u"h2");
  });
}

TEST(RegistryRoots, ATypedReadOfAnotherTypeFailsAndLeavesTheOutput) {
  RunWithPrivateEtc([](const std::string&) {
    WriteProxyFile();
    // Limit holds 7, which would fit into 32 bits, but it is stored as a 64-bit number. The read
    // does not convert, so 42 has to survive.
    std::uint32_t number = 42;
    const Common::Error wrong =
        RegistryReadValue(Common::kRegistryLocalMachine, kProxyKey, u"Limit", number, false);
    EXPECT_EQ(wrong.GetCode(), 0xBE0083u);
    // The head is checked for null before it is used. It names the helper in which the mismatch
    // was found, so the file and function names here change along with that helper.
    ASSERT_NE(wrong.GetHead(), nullptr);
    EXPECT_STREQ(wrong.GetHead()->file, "core/include/common/registry/helpers");
    EXPECT_STREQ(wrong.GetHead()->function, "RegistryReadValue");
    EXPECT_EQ(number, 42u);
    // One variable goes through three failing reads and is compared once at the end. The codes
    // tell the causes apart: 0xBE0083 for another type, 0xBE0082 for a missing value and 0xBE0081
    // for a missing key.
    String text = u"kept";
    EXPECT_EQ(RegistryReadValue(Common::kRegistryLocalMachine, kProxyKey, u"Enabled", text, false)
                  .GetCode(),
              0xBE0083u);
    EXPECT_EQ(RegistryReadValue(Common::kRegistryLocalMachine, kProxyKey, u"Missing", text, false)
                  .GetCode(),
              0xBE0082u);
    EXPECT_EQ(RegistryReadValue(Common::kRegistryLocalMachine, u"Software\\Orvanta\\None", u"Host",
                                text, false)
                  .GetCode(),
              0xBE0081u);
    EXPECT_EQ(text, u"kept");
  });
}

TEST(RegistryRoots, OpeningARootMakesItsDirectory) {
  RunWithPrivateEtc([](const std::string&) {
    std::unique_ptr<RegKey> users;
    // Opening the root is enough to make the directory; no key is created in it.
    ASSERT_TRUE(Common::CreateRegistry(users, Common::kRegistryUsers, false).IsSuccess());
    String name;
    users->GetName(name);
    EXPECT_EQ(name, u"HKEY_USERS");
    EXPECT_TRUE(std::filesystem::is_directory("/etc/Orvanta/Users"));
    std::unique_ptr<RegKey> classes;
    ASSERT_TRUE(Common::CreateRegistry(classes, Common::kRegistryClassesRoot, false).IsSuccess());
    EXPECT_TRUE(std::filesystem::is_directory("/etc/Orvanta/ClassesRoot"));
  });
}

TEST(RegistryRoots, TheCurrentUsersKeysLieInTheHiddenCompanyDirectoryOfHome) {
  RunWithPrivateEtc([](const std::string& home) {
    {
      // Both handles go at the end of the scope, and that writes the key's file. Reading it inside
      // the scope would be too early.
      std::unique_ptr<RegKey> user;
      ASSERT_TRUE(Common::CreateRegistry(user, Common::kRegistryCurrentUser, false).IsSuccess());
      std::unique_ptr<RegKey> key;
      ASSERT_TRUE(user->CreateSubkey(u"Settings", key).IsSuccess());
    }
    // The file name is built from the prefix ".hkcu_", the key's name and ".config", so Settings
    // becomes ".hkcu_Settings.config".
    EXPECT_EQ(FileTest::ReadWholeFile(home + "/.Orvanta/.hkcu_Settings.config"),
              KeyFile("Settings", ""));
    EXPECT_FALSE(std::filesystem::exists("/etc/Orvanta/.hkcu_Settings.config"));
  });
}

TEST(RegistryRoots, WithoutAHomeTheUsersKeysLieBesideTheMachinesOnes) {
  RunWithPrivateEtc([](const std::string&) {
    // The environment belongs to the whole process. The change is confined to the child that runs
    // this case, and it has to come before the root is opened.
    unsetenv("HOME");
    {
      std::unique_ptr<RegKey> user;
      ASSERT_TRUE(Common::CreateRegistry(user, Common::kRegistryCurrentUser, false).IsSuccess());
      std::unique_ptr<RegKey> key;
      ASSERT_TRUE(user->CreateSubkey(u"X", key).IsSuccess());
    }
    EXPECT_EQ(FileTest::ReadWholeFile("/etc/Orvanta/.hkcu_X.config"), KeyFile("X", ""));
    std::unique_ptr<RegKey> company;
    ASSERT_TRUE(
        Common::OpenRegistryKey(Common::kRegistryLocalMachine, u"Software\\Orvanta", company, false)
            .IsSuccess());
    // The user's file lies in the machine's directory and so shows up in the machine's listing.
    // There only ".config" is cut off, so ".hkcu_X.config" appears as the key ".hkcu_X".
    auto entries = company->GetKeyIterator();
    ASSERT_TRUE(entries && entries->IsValid());
    String name;
    entries->Open()->GetName(name);
    EXPECT_EQ(name, u".hkcu_X");
  });
}

TEST(RegistryRoots, AnUnknownRootOrNoCompanyWordCannotBeOpened) {
  RunWithPrivateEtc([](const std::string&) {
    std::unique_ptr<RegKey> key;
    EXPECT_EQ(Common::CreateRegistry(key, 0x80000004, false).GetCode(), 0xBE0061u);
    // The cast gives the null pointer the type of the string literals; without it the list would
    // have no common element type and would not compile. The words cover null, empty, a parent
    // step and both separators.
    for (const char16_t* company :
         {static_cast<const char16_t*>(nullptr), u"", u"..", u"a/b", u"Orvanta\\Sub"}) {
      const Common::Error error =
          Common::Registry::Detail::CreateRegistryFor(key, Common::kRegistryUsers, company);
      EXPECT_EQ(error.GetCode(), 0xBE0061u);
      // The error names CreateRegistry as its origin although CreateRegistryFor was called here.
      EXPECT_STREQ(error.GetHead()->function, "CreateRegistry");
    }
    EXPECT_EQ(key, nullptr);
    // The word is checked before the file system is touched: after these refusals not even the
    // company directory exists.
    EXPECT_FALSE(std::filesystem::exists("/etc/Orvanta"));
  });
}

}  // namespace
