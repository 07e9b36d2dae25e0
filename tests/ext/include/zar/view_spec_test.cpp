// Tests of the selection record of reports and deletions.
#include "ext/include/zar/view_spec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Units are only held here, so owners without a unit show when each is released.
std::shared_ptr<const Mek::View::Unit> Owner(std::vector<std::string>& log, const char* name) {
  return std::shared_ptr<const Mek::View::Unit>(
      nullptr, [&log, name](const Mek::View::Unit*) { log.emplace_back(name); });
}

TEST(ViewSpecTest, CopiesShareTheUnitsAndTheOptionsGoFirst) {
  std::vector<std::string> log;
  {
    const Zar::ViewSpec spec{Owner(log, "pattern"), Owner(log, "options")};
    const Zar::ViewSpec copy = spec;
    EXPECT_EQ(copy.pattern.use_count(), 2);
    EXPECT_EQ(copy.options.use_count(), 2);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"options", "pattern"}));
}

}  // namespace
