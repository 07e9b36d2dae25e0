// Tests of the removal of POSIX directory trees: links at the root and entries that change
// during the walk are never followed.
#include "core/file/unix/posix_tree_removal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/file/file_utils.h"
#include "core/file/unix/posix_dir.h"
#include "core/include/file/file_error.h"
#include "tests/core/file/unix/scratch.h"

namespace {

using FileTest::ScratchDir;

// Removes small trees in which a symbolic link leads elsewhere or a directory is exchanged during
// the walk, then checks that everything outside the tree is intact. Existence is tested with
// lstat, so a link counts even if its target is gone, and a link is not mistaken for what it
// names. The exchange is made by a hook that the walk calls with the path of a subdirectory, and
// hook and test share their state through a global pointer.
bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

// Sets HOME for the life of the object and restores it afterwards.
class HomeSetting {
 public:
  explicit HomeSetting(const std::string& value) {
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv("HOME")) saved_ = old;
    setenv("HOME", value.c_str(), 1);
  }
  ~HomeSetting() {
    if (saved_) {
      setenv("HOME", saved_->c_str(), 1);
    } else {
      // A variable that was not set before is removed again, which differs from leaving it empty.
      unsetenv("HOME");
    }
  }
  HomeSetting(const HomeSetting&) = delete;
  HomeSetting& operator=(const HomeSetting&) = delete;

 private:
  std::optional<std::string> saved_;
};

// A trailing slash makes the system resolve the link, so a plain open of the path would list the
// target. The files there must survive in both rounds, and only the link itself may go.
TEST(PosixTreeRemovalTest, HomeNamedThroughALinkWithTrailingSlashLeavesTheTargetAlone) {
  for (const bool keepRoot : {true, false}) {
    SCOPED_TRACE(keepRoot);
    ScratchDir scratch;
    ASSERT_EQ(mkdir((scratch / "target").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((scratch / "target/sub").c_str(), 0755), 0);
    scratch.WriteFile("target/keep", "k");
    scratch.WriteFile("target/sub/inner", "i");
    ASSERT_EQ(symlink((scratch / "target").c_str(), (scratch / "link").c_str()), 0);

    std::unique_ptr<i_dir> home;
    {
      // The setting is needed only while the directory object is made, so HOME is restored before
      // anything is removed.
      const HomeSetting setting(scratch / "link/");
      home = posix_dir("/").OpenSpecialDir(kSpecialDirHome);
    }
    auto* changeable = dynamic_cast<rio_dir*>(home.get());
    ASSERT_NE(changeable, nullptr);
    EXPECT_EQ(std::u16string(home->GetDirPath()),
              std::filesystem::path(scratch / "link/").u16string());
    EXPECT_TRUE(RemoveDirTree(*changeable, keepRoot).IsSuccess());
    EXPECT_EQ(FileTest::ReadWholeFile(scratch / "target/keep"), "k");
    EXPECT_EQ(FileTest::ReadWholeFile(scratch / "target/sub/inner"), "i");
    // Keeping the root keeps the link, otherwise the link is removed as an entry of its own.
    EXPECT_EQ(Exists(scratch / "link"), keepRoot);
  }
}

// What the hook puts in the place of the subdirectory it is given.
struct Swap {
  std::string path;        // the subdirectory to replace
  std::string movedTo;     // where the real one goes
  std::string linkTarget;  // a link to this, or a regular file when empty
  std::vector<std::string> seen;
};
// The hook is a plain function and cannot capture anything. The pointer is set before the hook is
// installed and cleared after it is taken out, so the hook never finds it null.
Swap* g_swap = nullptr;

// Each path is recorded before the comparison, so unexpected calls show up in the list as well.
// The real directory is moved aside, not deleted, which lets the test check that its content was
// left alone.
void SwapSubdir(const std::string& path) {
  g_swap->seen.push_back(path);
  if (path != g_swap->path) return;
  ASSERT_EQ(rename(path.c_str(), g_swap->movedTo.c_str()), 0);
  if (g_swap->linkTarget.empty()) {
    std::ofstream(path) << "file";
  } else {
    ASSERT_EQ(symlink(g_swap->linkTarget.c_str(), path.c_str()), 0);
  }
}

TEST(PosixTreeRemovalTest, SubdirectoryReplacedAfterTheListingIsRemovedNotFollowed) {
  for (const bool byLink : {true, false}) {
    SCOPED_TRACE(byLink);
    ScratchDir scratch;
    ScratchDir outside;
    outside.WriteFile("keep", "k");
    ASSERT_EQ(mkdir((scratch / "r").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((scratch / "r/d").c_str(), 0755), 0);
    scratch.WriteFile("r/d/f", "f");
    // The first round puts a link to the outside directory in place of the subdirectory, the
    // second has an empty target and so gets a regular file.
    Swap swap{scratch / "r/d", scratch / "moved", byLink ? outside.Path() : "", {}};
    g_swap = &swap;
    const Detail::SubdirOpenHook previous = Detail::SetSubdirOpenHookForTesting(&SwapSubdir);

    posix_dir root(scratch / "r");
    const Common::Error error = RemoveDirTree(root, false);
    Detail::SetSubdirOpenHookForTesting(previous);
    g_swap = nullptr;

    EXPECT_TRUE(error.IsSuccess()) << error.GetCode();
    // One call in all: neither the root nor anything behind the replacement was handed to the
    // hook.
    EXPECT_EQ(swap.seen, std::vector<std::string>{scratch / "r/d"});
    EXPECT_FALSE(Exists(scratch / "r"));
    EXPECT_EQ(FileTest::ReadWholeFile(outside / "keep"), "k");
    EXPECT_EQ(FileTest::ReadWholeFile(scratch / "moved/f"), "f");
  }
}

TEST(PosixTreeRemovalTest, RootThatCannotBeListedAnswersTheListingFailure) {
  ScratchDir scratch;
  scratch.WriteFile("file", "x");
  const struct {
    const char* name;
    FileErrorCode code;
  } cases[] = {{"missing", FileErrorCode::NotFound}, {"file", FileErrorCode::OpenFailed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The slash is added after the path is joined, and the error must name the path without it.
    // For the regular file the slash must not turn the failure into a removal.
    const Common::Error error = RemovePosixDirTree(scratch / c.name + "/", false);
    EXPECT_EQ(error.GetCode(), ToCode(c.code));
    EXPECT_EQ(std::string(error.GetTextField("path")), scratch / c.name);
    // The head of the error must carry exactly this function and line, so the failure looks the
    // same as one from the listing itself.
    EXPECT_STREQ(error.GetHead()->function, "GetIterator");
    EXPECT_EQ(error.GetHead()->line, 983u);
  }
  EXPECT_EQ(FileTest::ReadWholeFile(scratch / "file"), "x");
}

}  // namespace
