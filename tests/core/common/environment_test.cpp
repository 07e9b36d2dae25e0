// Tests of reading environment variables as UTF-16 text.
#include "core/common/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Common {
namespace {

TEST(EnvironmentTest, ReadsCleanUtf8Values) {
  const struct {
    const char* value;  // null: unset
    String expected;
  } cases[] = {
      {"http://proxy:8080", u"http://proxy:8080"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9F\x98\x80",
       u"Grüße \U0001F600"},
      {"", u""},
      {nullptr, u""},
      {"bad \xC3\x28", u""},
      {"\xC0\xAF", u""},
  };
  for (const auto& c : cases) {
    if (c.value) {
      ::setenv("WENDREL_ENVIRONMENT_TEST", c.value, 1);
    } else {
      ::unsetenv("WENDREL_ENVIRONMENT_TEST");
    }
    EXPECT_EQ(ReadEnvironmentVariable(u"WENDREL_ENVIRONMENT_TEST"), c.expected)
        << (c.value ? c.value : "(unset)");
  }
  ::unsetenv("WENDREL_ENVIRONMENT_TEST");
}

}  // namespace
}  // namespace Common
