// Tests of temporary directories under the default temporary path.
#include "enterprise/installer/resource_temp_dir/temporary_directory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "tests/enterprise/installer/resource_temp_dir/temp_dir_test_support.h"
#include "tests/support/private_var_lib.h"

namespace EnterpriseInstaller {
namespace {

using Testing::ListTempFolder;
using Testing::ModeOf;
using Testing::Narrow;

TEST(TemporaryDirectoryTest, TwoGetDistinctOwnerOnlyGuidDirectoriesRemovedWithTheirContents) {
  ASSERT_TRUE(TestSupport::InPrivateVarLib([] {
    const std::regex form("/var/lib/Orvanta/Temp/[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}/");
    std::string first;
    std::string second;
    {
      const TemporaryDirectory a(true);
      const TemporaryDirectory b(true);
      first = Narrow(a.GetPath());
      second = Narrow(b.GetPath());
      EXPECT_TRUE(std::regex_match(first, form)) << first;
      EXPECT_TRUE(std::regex_match(second, form)) << second;
      EXPECT_NE(first, second);
      EXPECT_EQ(ModeOf(first), 0700);
      EXPECT_EQ(ModeOf(second), 0700);
      std::ofstream(first + "file") << "data";
      std::filesystem::create_directories(first + "sub/deeper");
    }
    EXPECT_EQ(ModeOf(first), -1);
    EXPECT_EQ(ModeOf(second), -1);
    EXPECT_EQ(ModeOf(Testing::kTempFolder), 0755);
  }));
}

TEST(TemporaryDirectoryTest, RemovalOffKeepsTheDirectoryWithItsContents) {
  ASSERT_TRUE(TestSupport::InPrivateVarLib([] {
    std::string path;
    {
      const TemporaryDirectory kept(false);
      path = Narrow(kept.GetPath());
      std::ofstream(path + "file") << "data";
    }
    EXPECT_EQ(ListTempFolder().size(), 1u);
    std::ifstream in(path + "file");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "data");
  }));
}

}  // namespace
}  // namespace EnterpriseInstaller
