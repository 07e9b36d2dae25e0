// Tests of the certificate storage in a program that carries no resource module.
#include <gtest/gtest.h>

#include "enterprise/installer/resource_temp_dir/paths.h"
#include "enterprise/installer/resource_temp_dir/temporary_certificate_storage.h"
#include "tests/enterprise/installer/resource_temp_dir/temp_dir_test_support.h"
#include "tests/support/private_var_lib.h"

namespace EnterpriseInstaller {
namespace {

TEST(TemporaryCertificateStorageAbsentTest,
     AMissingBundleThrowsTheLocationErrorAndLeavesNoDirectory) {
  ASSERT_TRUE(TestSupport::InPrivateVarLib([] {
    try {
      TemporaryCertificateStorage storage(0);
      ADD_FAILURE() << "a storage was made without its bundle";
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetCode(), kTempLocationError);
    }
    EXPECT_TRUE(Testing::ListTempFolder().empty());
  }));
}

}  // namespace
}  // namespace EnterpriseInstaller
