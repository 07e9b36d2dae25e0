// Tests of a program that carries no resource module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/xml_resource.h"
#include "core/common/zipopen.h"
#include "tests/core/common/assertion_recorder.h"

namespace Common {
namespace {

using Testing::AssertionRecorder;
using Testing::AssertionText;

TEST(ResourceModuleAbsentTest, NothingOpensAndTheMissingDocumentIsReportedOnce) {
  EXPECT_EQ(OpenResourceModule(), nullptr);
  EXPECT_EQ(OpenResourceModule(), nullptr);
  EXPECT_EQ(OpenResourceFile(u"cert_bundle.pem"), nullptr);

  AssertionRecorder recorder;
  EXPECT_EQ(GetResourceXmlString("icu_version"), nullptr);
  EXPECT_EQ(GetResourceXmlString("icu_version"), nullptr);
  EXPECT_EQ(recorder.Take(), std::vector<std::string>{
                                 AssertionText("ResourceLoader", "core/common/xml_resource", 25)});
}

}  // namespace
}  // namespace Common
