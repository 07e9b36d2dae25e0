// Tests of the own module path and the normalising join of native paths.
#include "core/common/module_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace Common {
namespace {

TEST(JoinNativePath, NormalisesSegments) {
  struct Case {
    const char* path;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"/a/b", "../../..", "/"}, {"/a", "/c//d/.", "/c/d"}, {"/a/b", "c/./d", "/a/b/c/d"},
      {"/", "x", "/x"},          {"/a/b", "..", "/a"},      {"/a", "", "/a"},
      {"/a", "b/../../c", "/c"}, {"/x", "..", "/"},         {"/a/", "b", "/a/b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinNativePath(c.path, c.name), c.expected) << c.path << " + " << c.name;
  }
}

TEST(OwnModulePath, RelativeNameIsJoinedToCurrentDirectory) {
  EXPECT_EQ(Detail::ResolveModulePath("lib/../lib/./x.so", "/opt/a"), "/opt/a/lib/x.so");
  EXPECT_EQ(Detail::ResolveModulePath("/opt//b/./y.so", nullptr), "/opt/b/y.so");
  EXPECT_EQ(Detail::ResolveModulePath("lib/x.so", nullptr), "");
}

TEST(OwnModulePath, BareNameIsTheRunningProgram) {
  char target[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", target, sizeof target);
  ASSERT_GT(length, 0);
  const std::string exe(target, static_cast<std::size_t>(length));
  EXPECT_EQ(Detail::ResolveModulePath("x.so", "/opt/a"), exe);
  // The tests are linked into the program itself, so that is the own module.
  EXPECT_EQ(GetOwnModulePath(), exe);
  EXPECT_EQ(GetOwnModuleFileName(), exe.substr(exe.rfind('/') + 1));
}

TEST(OwnModulePath, HighBytesTakeTheRawByteForm) {
  EXPECT_EQ(Detail::WidenRawBytes("/a\xE9z\x80\xFF"), u"/a\uF8E9z\uF880\uF8FF");
  std::string path = GetOwnModulePath();
  EXPECT_EQ(GetOwnModulePathU16(), String(path.begin(), path.end()));
}

}  // namespace
}  // namespace Common
