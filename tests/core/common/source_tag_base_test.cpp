// Tests of a source whose line tags stand on a fixed base instead of the hash of its name.
#define COMMON_SOURCE_NAME "fixed_base_source"
#define COMMON_SOURCE_TAG_BASE 0x1ce6880afc17c50ULL

#include "core/common/source_name.h"

#include <gtest/gtest.h>

#include <string>

#include "core/common/error.h"

namespace {

TEST(SourceTagBase, FixedBasePlusTheLineMakesTheTag) {
  const Common::Error error(0xF90002, ERROR_LOCATION_AT("PreventiveCancel", 155));
  const Common::ErrorNode* head = error.GetHead();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->lineTag, 0x1ce6880afc17cebULL);
  EXPECT_EQ(std::string(head->file), "fixed_base_source");
  EXPECT_EQ(head->line, 155u);

  const Common::Error here(0xF90002, ERROR_LOCATION);
  EXPECT_EQ(here.GetHead()->lineTag, 0x1ce6880afc17c50ULL + __LINE__ - 1);
}

}  // namespace
