// Tests of the keyed strings of the module's "resource.xml".
#include "core/common/xml_resource.h"

#include <gtest/gtest.h>

#include <string>

namespace Common {
namespace {

TEST(ResourceXmlTest, KeysGiveTheStoredValues) {
  const char16_t* version = GetResourceXmlString("icu_version");
  ASSERT_NE(version, nullptr);
  const std::u16string text(version);
  EXPECT_EQ(std::string(text.begin(), text.end()), WENDREL_TEST_ICU_VERSION);
  EXPECT_EQ(GetResourceXmlString("icu_version"), version);  // one document for the process
  EXPECT_EQ(GetResourceXmlString("no_such_key"), nullptr);
}

}  // namespace
}  // namespace Common
