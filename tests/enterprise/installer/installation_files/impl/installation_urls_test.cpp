// Tests of the URLs of installer files.
#include "enterprise/installer/installation_files/impl/installation_urls.h"

#include <gtest/gtest.h>

namespace EnterpriseInstaller {
namespace {

TEST(InstallationUrls, JoinAddsOneSeparatorGetAlwaysAddsOne) {
  struct Case {
    Common::String base;
    Common::String name;
    Common::String joined;
    Common::String got;
  } const cases[] = {
      {u"http://h/b", u"f", u"http://h/b/f", u"http://h/b/f"},
      {u"http://h/b/", u"f", u"http://h/b/f", u"http://h/b//f"},
      {u"http://h/b\\", u"f", u"http://h/b\\f", u"http://h/b\\/f"},
      {u"", u"f", u"f", u"/f"},
      {u"http://h/b", u"", u"http://h/b/", u"http://h/b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinUrl(c.base, c.name), c.joined);
    EXPECT_EQ(GetUrl(c.base, c.name), c.got);
  }
}

}  // namespace
}  // namespace EnterpriseInstaller
