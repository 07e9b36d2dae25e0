// Tests of the executable lookup on the fixed directories and PATH, and of its cache.
#include "core/common/find_executable.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace Common {
namespace {

namespace fs = std::filesystem;

// Temporary directories and a PATH of the test's choosing; names are unique per test,
// since the cache lives as long as the process.
class FindExecutableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    root_ = fs::temp_directory_path() /
            ("find-executable-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_);
    name_ = "wendrel-tool-" + root_.filename().string();
  }

  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    fs::remove_all(root_);
  }

  // A directory below the root, holding `name_` with the given mode when `mode` is set.
  std::string Directory(const std::string& leaf, mode_t mode = 0) {
    const fs::path directory = root_ / leaf;
    fs::create_directories(directory);
    if (mode != 0) {
      const std::string file = (directory / name_).string();
      const int descriptor = ::open(file.c_str(), O_CREAT | O_WRONLY, mode);
      EXPECT_GE(descriptor, 0);
      ::close(descriptor);
      EXPECT_EQ(::chmod(file.c_str(), mode), 0);
    }
    return directory.string();
  }

  static void SetPath(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }

  std::string savedPath_;
  fs::path root_;
  std::string name_;
};

TEST_F(FindExecutableTest, FoundOnPathIsCachedUntilRemoved) {
  const std::string directory = Directory("bin", 0755);
  SetPath("/nonexistent:" + directory);
  const std::string expected = directory + "/" + name_;
  EXPECT_EQ(FindExecutable(name_), expected);

  SetPath("/nonexistent");
  EXPECT_EQ(FindExecutable(name_), expected);  // from the cache

  fs::remove(expected);
  EXPECT_EQ(FindExecutable(name_), "");
  SetPath(directory + "/");
  EXPECT_EQ(FindExecutable(name_), "");
}

TEST_F(FindExecutableTest, ScanOfPathEndsAtFirstEmptyEntry) {
  const std::string first = Directory("first");
  const std::string second = Directory("second", 0755);
  SetPath(first + "::" + second);
  EXPECT_EQ(FindExecutable(name_), "");
  SetPath(":" + second);
  EXPECT_EQ(FindExecutable(name_), "");
  SetPath(first + ":" + second);
  EXPECT_EQ(FindExecutable(name_), second + "/" + name_);
}

TEST_F(FindExecutableTest, RelativePathEntriesAreSkipped) {
  Directory("rel", 0755);
  const fs::path saved = fs::current_path();
  fs::current_path(root_);
  SetPath("rel:./rel:.");
  const std::string found = FindExecutable(name_);
  fs::current_path(saved);
  EXPECT_EQ(found, "");
}

TEST_F(FindExecutableTest, OnlyExecutableFilesCount) {
  const std::string plain = Directory("plain", 0644);
  const std::string holder = Directory("holder");
  fs::create_directories(fs::path(holder) / name_);
  SetPath(plain + ":" + holder);
  EXPECT_EQ(FindExecutable(name_), "");
  EXPECT_EQ(FindExecutable(""), "");
}

TEST_F(FindExecutableTest, FixedDirectoriesComeBeforePath) {
  const std::string directory = Directory("shadow");
  fs::create_symlink("/bin/sh", fs::path(directory) / "sh");
  SetPath(directory);
  EXPECT_EQ(FindExecutable("sh"), "/bin/sh");
}

}  // namespace
}  // namespace Common
