// Tests of the certificate storage and resource copies, with the resource module the build
// stores in this program.
#include "enterprise/installer/resource_temp_dir/temporary_certificate_storage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "enterprise/installer/resource_temp_dir/paths.h"
#include "tests/enterprise/installer/resource_temp_dir/temp_dir_test_support.h"
#include "tests/support/private_var_lib.h"

namespace EnterpriseInstaller {
namespace {

using Testing::ListTempFolder;
using Testing::ModeOf;
using Testing::Narrow;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TemporaryCertificateStorageTest, BundleModeCopiesTheResourceBundleAndRemovesItAtTheEnd) {
  ASSERT_TRUE(TestSupport::InPrivateVarLib([] {
    std::string path;
    {
      const TemporaryCertificateStorage storage(0);
      path = storage.GetPath();
      const std::string suffix = "/cert_bundle.pem";
      ASSERT_GT(path.size(), suffix.size());
      EXPECT_EQ(path.substr(path.size() - suffix.size()), suffix);
      EXPECT_EQ(path.rfind(Testing::kTempFolder, 0), 0u) << path;
      const std::string bytes = ReadAll(path);
      EXPECT_FALSE(bytes.empty());
      EXPECT_EQ(bytes, ReadAll(WENDREL_TEST_CA_BUNDLE));
    }
    EXPECT_EQ(ModeOf(path), -1);
    EXPECT_TRUE(ListTempFolder().empty());
  }));
}

TEST(TemporaryCertificateStorageTest, NumberedModeWithoutACountIsTheEmptyDirectory) {
  ASSERT_TRUE(TestSupport::InPrivateVarLib([] {
    const TemporaryCertificateStorage storage(1);
    const std::string path = storage.GetPath();
    EXPECT_EQ(path.back(), '/');
    EXPECT_EQ(ModeOf(path), 0700);
    EXPECT_TRUE(std::filesystem::is_empty(path));
  }));
}

TEST(TemporaryResourcesTest, AFileTheModuleLacksThrowsTheLocationErrorAndCreatesNoTarget) {
  ASSERT_TRUE(TestSupport::InPrivateVarLib([] {
    TemporaryResources resources(true);
    try {
      resources.ExtractFile(u"no_such_file");
      ADD_FAILURE() << "nothing was thrown";
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetCode(), kTempLocationError);
      EXPECT_STREQ(error.GetHead()->function, "ExtractZipFile");
    }
    EXPECT_TRUE(std::filesystem::is_empty(Narrow(resources.GetPath())));
  }));
}

TEST(TemporaryResourcesTest, ExtractFileAnswersTheTargetPathInTheDirectory) {
  ASSERT_TRUE(TestSupport::InPrivateVarLib([] {
    TemporaryResources resources(true);
    const Common::String path = resources.ExtractFile(u"resource.xml", u"copy.xml");
    EXPECT_EQ(path, resources.GetPath() + u"copy.xml");
    EXPECT_NE(ReadAll(Narrow(path)).find("<resources>"), std::string::npos);
  }));
}

}  // namespace
}  // namespace EnterpriseInstaller
