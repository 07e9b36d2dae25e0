// Tests of the changes of entries below a POSIX directory and of its control requests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/common/file_system_type.h"
#include "core/common/string_utils.h"
#include "core/file/file_utils.h"
#include "core/file/unix/posix_dir.h"
#include "core/include/file/dir_requests.h"
#include "core/include/file/file_error.h"
#include "tests/core/common/recording_assertions.h"
#include "tests/core/file/unix/scratch.h"

namespace {

using FileTest::ScratchDir;

// Changes a small tree on disk through the rio_dir interface, then checks the error stored in the
// directory and what the file system shows. SetUp builds the tree anew for each test: a file "f",
// a directory "d" with a file in it and a link "l" to "f". The tests with tables run their cases
// in order on that one tree, so a case can depend on what the earlier ones left. Most results are
// read with TakeLastError right after the change, before another call can store its own.
constexpr std::uint32_t Code(FileErrorCode code) { return ToCode(code); }

// Also gives an object for a path that does not exist. Several tests rely on this and expect
// success or failure only from the request they make afterwards.
std::unique_ptr<rio_dir> OpenDirAt(const std::string& path) {
  return std::make_unique<posix_dir>(path);
}

// Zero means that nothing is there, which the tests of removal use. Links are not followed, so a
// dangling link still has a mode.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// Empty text stands for a missing entry as well as for one that is no link.
std::string LinkText(const std::string& path) {
  char buffer[256];
  const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer);
  return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

// A fixed umask, so that the modes of new entries are known.
class PosixDirChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mask belongs to the whole process, so the old one is kept for TearDown. It has to be set
    // before the first entry is made: with 022, a requested 0777 becomes 0755 and 0666 becomes
    // 0644, the modes the tests expect.
    savedMask_ = umask(022);
    scratch_.WriteFile("f", "data");
    ASSERT_EQ(mkdir((scratch_ / "d").c_str(), 0755), 0);
    scratch_.WriteFile("d/inner", "x");
    // The target is relative and is resolved from the directory that holds the link, so "l" leads
    // to the "f" beside it.
    ASSERT_EQ(symlink("f", (scratch_ / "l").c_str()), 0);
    dir_ = OpenDirAt(scratch_.Path());
    ASSERT_NE(dir_, nullptr);
  }

  // GoogleTest calls this even when an ASSERT in SetUp has failed; the mask is then already saved,
  // as that is SetUp's first step.
  void TearDown() override { umask(savedMask_); }

  mode_t savedMask_ = 0;
  ScratchDir scratch_;
  std::unique_ptr<rio_dir> dir_;
};

TEST_F(PosixDirChangesTest, FailuresAreStoredWithTheirCodesPathsAndErrno) {
  struct Case {
    const char* name;
    std::function<void(rio_dir&)> change;
    FileErrorCode code;
    // An operation on two entries tells which one failed: the missing source is "path1" for a
    // rename but "path2" for a hard link.
    const char* pathField;  // the field and the entry it names; null: no such check
    const char* entry;
    int errnoValue;  // -1: no POSIX cause
  };
  const AccessRights rights{0, 0700};
  // The failing changes must leave the tree alone, because later cases need it. "full directory
  // removed" expects ENOTEMPTY, which holds only while "d" still has its inner file after the
  // attempt to remove it as a file.
  const Case cases[] = {
      {"directory made twice", [&](rio_dir& d) { d.CreateDir(u"d", &rights); },
       FileErrorCode::AlreadyExists, "path", "d", EEXIST},
      {"directory below a missing one", [](rio_dir& d) { d.CreateDir(u"x/y", nullptr); },
       FileErrorCode::NotFound, "path", "x/y", ENOENT},
      {"directory removed as a file", [](rio_dir& d) { d.Remove(u"d"); },
       FileErrorCode::RemoveFailed, "path", "d", EISDIR},
      {"full directory removed", [](rio_dir& d) { d.RemoveDir(u"d"); }, FileErrorCode::RemoveFailed,
       "path", "d", ENOTEMPTY},
      {"missing entry renamed", [](rio_dir& d) { d.Rename(u"none", u"other"); },
       FileErrorCode::NotFound, "path1", "none", ENOENT},
      {"permissions of a link", [](rio_dir& d) { d.SetUnixPermissions(u"l", 0600); },
       FileErrorCode::NotSupported, nullptr, nullptr, -1},
      {"permissions of a missing entry", [](rio_dir& d) { d.SetUnixPermissions(u"none", 0600); },
       FileErrorCode::NotFound, "path", "none", ENOENT},
      {"device node of kind 5",
       [](rio_dir& d) { d.CreateDeviceNode(u"n", EntryKind::SymbolicLink, 0644, 0, 0); },
       FileErrorCode::CreateFailed, nullptr, nullptr, -1},
      {"link with an empty target", [](rio_dir& d) { d.CreateSymLink(u"s", u""); },
       FileErrorCode::NotFound, "path1", "s", ENOENT},
      {"hard link of a missing entry", [](rio_dir& d) { d.CreateHardLink(u"h", u"none"); },
       FileErrorCode::NotFound, "path2", "none", ENOENT},
      {"times of a link",
       [](rio_dir& d) {
         EntryTimesRequest request{{EntryTimesRequest::kCode}, u"l", 1000, 0, 1000};
         d.IOCTL(request);
       },
       FileErrorCode::NotSupported, nullptr, nullptr, -1},
      {"times of a missing entry",
       [](rio_dir& d) {
         EntryTimesRequest request{{EntryTimesRequest::kCode}, u"none", 1000, 0, 1000};
         d.IOCTL(request);
       },
       FileErrorCode::NotFound, "path", "none", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(*dir_);
    const Common::Error error = TakeLastError(*dir_);
    EXPECT_EQ(error.GetCode(), Code(c.code));
    if (c.pathField != nullptr) {
      // Has to be an ASSERT: the next line builds a string from this pointer, which must not be
      // null.
      ASSERT_NE(error.GetTextField(c.pathField), nullptr);
      EXPECT_EQ(std::string(error.GetTextField(c.pathField)), scratch_ / c.entry);
    }
    // A failed system call leaves its errno in the field "code" of the sub-error. The cases with
    // -1 are refused without one, and their sub-error must be empty.
    if (c.errnoValue >= 0) {
      EXPECT_EQ(error.GetSubError().GetCode(), Common::kPosixErrorCode);
      EXPECT_EQ(error.GetSubError().GetNumberField("code"), c.errnoValue);
    } else {
      EXPECT_TRUE(error.GetSubError().IsSuccess());
    }
  }
  // The attempt to set 0600 on the link "l" must not have reached the file behind it.
  EXPECT_EQ(ModeOf(scratch_ / "f") & 07777, 0644u);
}

TEST_F(PosixDirChangesTest, ChangesTakeEffectAndStoreSuccess) {
  const AccessRights privateRights{0, 0700};
  const AccessRights readOnly{0, 0400};
  struct Case {
    const char* name;
    std::function<void(rio_dir&)> change;
    std::function<bool(const ScratchDir&)> check;
  };
  // The order matters. The link "d/up" is made before it is removed, and "d/inner" is renamed to
  // "moved" before "moved" is removed; only then can "d" be emptied. Likewise "f" gets 0600 first
  // and 0400 after it, and each check sees the mode of its own case.
  const Case cases[] = {
      {"directory with its mode", [&](rio_dir& d) { d.CreateDir(u"p", &privateRights); },
       [](const ScratchDir& s) { return ModeOf(s / "p") == (S_IFDIR | 0700); }},
      {"directory with the default mode", [](rio_dir& d) { d.CreateDir(u"q", nullptr); },
       [](const ScratchDir& s) { return ModeOf(s / "q") == (S_IFDIR | 0755); }},
      {"FIFO", [](rio_dir& d) { d.CreateDeviceNode(u"fifo", EntryKind::Fifo, 0644, 0, 0); },
       [](const ScratchDir& s) { return ModeOf(s / "fifo") == (S_IFIFO | 0644); }},
      {"socket", [](rio_dir& d) { d.CreateDeviceNode(u"sock", EntryKind::Socket, 0600, 0, 0); },
       [](const ScratchDir& s) { return S_ISSOCK(ModeOf(s / "sock")); }},
      {"relative symbolic link", [](rio_dir& d) { d.CreateSymLink(u"d/up", u"../f"); },
       [](const ScratchDir& s) { return LinkText(s / "d/up") == "../f"; }},
      {"hard link", [](rio_dir& d) { d.CreateHardLink(u"h", u"f"); },
       [](const ScratchDir& s) { return FileTest::ReadWholeFile(s / "h") == "data"; }},
      {"rename", [](rio_dir& d) { d.Rename(u"d/inner", u"moved"); },
       [](const ScratchDir& s) { return FileTest::ReadWholeFile(s / "moved") == "x"; }},
      {"remove", [](rio_dir& d) { d.Remove(u"moved"); },
       [](const ScratchDir& s) { return ModeOf(s / "moved") == 0; }},
      {"remove the emptied directory",
       [](rio_dir& d) {
         // This is the last entry in "d", since the inner file was renamed away earlier; RemoveDir
         // would fail on a directory that is not empty.
         d.Remove(u"d/up");
         d.RemoveDir(u"d");
       },
       [](const ScratchDir& s) { return ModeOf(s / "d") == 0; }},
      {"permissions", [](rio_dir& d) { d.SetUnixPermissions(u"f", 0600); },
       [](const ScratchDir& s) { return ModeOf(s / "f") == (S_IFREG | 0600); }},
      {"access rights", [&](rio_dir& d) { d.SetAccessRights(u"f", &readOnly); },
       [](const ScratchDir& s) { return ModeOf(s / "f") == (S_IFREG | 0400); }},
      // A dangling link: following it would fail.
      {"owner of a link itself",
       [](rio_dir& d) {
         d.CreateSymLink(u"dangling", u"nowhere");
         // The process gives the link its own user and group, which needs no special rights, so
         // the test also runs without root.
         d.SetUnixOwner(u"dangling", getuid(), getgid());
       },
       [](const ScratchDir& s) { return S_ISLNK(ModeOf(s / "dangling")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(*dir_);
    EXPECT_EQ(TakeLastError(*dir_).GetCode(), 0u);
    EXPECT_TRUE(c.check(scratch_));
  }
}

TEST_F(PosixDirChangesTest, EntryTimesAreSetInMilliseconds) {
  // The first time is that of modification, the last that of access. 1500 ms must become 1 s and
  // 500000000 ns, and 2999 ms must become 2 s and 999000000 ns, so neither the fraction may be
  // lost nor the two times exchanged.
  EntryTimesRequest request{{EntryTimesRequest::kCode}, u"f", 1500, 0, 2999};
  dir_->IOCTL(request);
  EXPECT_EQ(TakeLastError(*dir_).GetCode(), 0u);
  struct stat status {};
  ASSERT_EQ(stat((scratch_ / "f").c_str(), &status), 0);
  EXPECT_EQ(status.st_mtim.tv_sec, 1);
  EXPECT_EQ(status.st_mtim.tv_nsec, 500000000);
  EXPECT_EQ(status.st_atim.tv_sec, 2);
  EXPECT_EQ(status.st_atim.tv_nsec, 999000000);
}

TEST_F(PosixDirChangesTest, DeviceOfAMissingDirectoryIsThatOfItsNearestAncestor) {
  struct stat status {};
  ASSERT_EQ(stat(scratch_.Path().c_str(), &status), 0);
  // The first two paths exist. The third lacks three levels, so the search has to climb to the
  // scratch directory itself.
  for (const char* name : {"", "/d", "/missing/deeper/still"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<rio_dir> dir = OpenDirAt(scratch_.Path() + name);
    // The 99s are there to be overwritten: a request that reports success without filling in the
    // numbers would leave them and fail the comparison.
    FileSystemDeviceRequest request{{FileSystemDeviceRequest::kCode}, {0, 0}, nullptr, 99, 99};
    dir->IOCTL(request);
    EXPECT_EQ(TakeLastError(*dir).GetCode(), 0u);
    EXPECT_EQ(request.major, major(status.st_dev));
    EXPECT_EQ(request.minor, minor(status.st_dev));
    // The path stays that of the directory asked, even when the device was found at an ancestor.
    EXPECT_EQ(request.path, dir->GetDirPath());
  }
}

TEST_F(PosixDirChangesTest, FileSystemTypeIsNamedInUpperCase) {
  struct statfs64 info {};
  ASSERT_EQ(statfs64(scratch_.Path().c_str(), &info), 0);
  // The expected name is derived from the type that statfs64 reports, so the test does not depend
  // on where the scratch directory lies.
  Common::String expected = Common::StringFromUtf8(
      Common::GetFileSystemTypeName(static_cast<std::uint32_t>(info.f_type)));
  Common::ToUpperU16(expected);

  // The name starts as "?", so a request that leaves it unfilled is noticed.
  FileSystemTypeRequest request{{FileSystemTypeRequest::kCode}, {u'?'}};
  dir_->IOCTL(request);
  EXPECT_EQ(TakeLastError(*dir_).GetCode(), 0u);
  EXPECT_EQ(Common::String(request.name), expected);
  // Checks one name against a literal, as the expected text is otherwise computed.
  if (info.f_type == 0xEF53) {
    EXPECT_EQ(expected, u"EXT2");
  }

  std::unique_ptr<rio_dir> missing = OpenDirAt(scratch_ / "none");
  // Unlike the device request, this one does not turn to an ancestor: a missing directory is an
  // error. The path in that error ends with a slash, although none was given on opening.
  missing->IOCTL(request);
  const Common::Error error = TakeLastError(*missing);
  EXPECT_EQ(error.GetCode(), Code(FileErrorCode::NotFound));
  EXPECT_EQ(std::string(error.GetTextField("path")), scratch_ / "none/");
}

TEST_F(PosixDirChangesTest, TreesAreMadeAndRemovedOnDiskWithoutFollowingLinks) {
  std::unique_ptr<rio_dir> deep = OpenDirAt(scratch_ / "d/x/y");
  // Both "x" and "y" are missing below the existing "d" and are made in one call. Null rights give
  // the default mode, 0755 under the mask of the fixture.
  EXPECT_TRUE(CreateDirTree(*deep, nullptr).IsSuccess());
  EXPECT_EQ(ModeOf(scratch_ / "d/x/y"), S_IFDIR | 0755);

  // A second scratch directory, reached from the tree only through the link "d/x/out". If the
  // removal went into the link instead of deleting it, "keep" would be lost.
  FileTest::ScratchDir outside;
  outside.WriteFile("keep", "k");
  ASSERT_EQ(symlink(outside.Path().c_str(), (scratch_ / "d/x/out").c_str()), 0);
  ASSERT_EQ(mkfifo((scratch_ / "d/fifo").c_str(), 0600), 0);
  // With true the root itself stays: the scratch directory must still exist and be empty, with the
  // FIFO and the links gone.
  EXPECT_TRUE(RemoveDirTree(*dir_, true).IsSuccess());
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.Path()));
  EXPECT_EQ(FileTest::ReadWholeFile(outside / "keep"), "k");

  // A symbolic link given as the root is never followed: kept, it is left alone; not kept,
  // it goes; its target stays as it was either way.
  ASSERT_EQ(symlink(outside.Path().c_str(), (scratch_ / "link").c_str()), 0);
  std::unique_ptr<rio_dir> link = OpenDirAt(scratch_ / "link");
  EXPECT_TRUE(RemoveDirTree(*link, true).IsSuccess());
  EXPECT_EQ(FileTest::ReadWholeFile(outside / "keep"), "k");
  EXPECT_TRUE(std::filesystem::is_symlink(scratch_ / "link"));
  EXPECT_TRUE(RemoveDirTree(*link, false).IsSuccess());
  // ModeOf does not follow links, so zero shows that the link itself is gone; the next check shows
  // that its target is not.
  EXPECT_EQ(ModeOf(scratch_ / "link"), 0u);
  EXPECT_EQ(FileTest::ReadWholeFile(outside / "keep"), "k");
}

TEST_F(PosixDirChangesTest, RequestsOfNoPosixMeaningAreNotSupported) {
  std::uint32_t value = 5;
  EXPECT_EQ(GetGmfnValue(*dir_, u"f", value).GetCode(), Code(FileErrorCode::NotSupported));
  // The value starts at 5 to show that a refused request still sets the output to zero.
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(SetGmfnValueByName(*dir_, u"f", 1).GetCode(), Code(FileErrorCode::NotSupported));
  // The refusal is only returned by the helpers; the directory itself must be left without a
  // stored error.
  EXPECT_TRUE(dir_->GetLastError().IsSuccess());
}

TEST_F(PosixDirChangesTest, AccessRightsWithoutARecordAreABrokenContract) {
  Common::Testing::RecordingAssertions assertions;
  // Stores a NotFound on purpose. The call with null rights must return false and report an
  // assertion, yet leave this older error in place, which is why NotFound is expected below and
  // not an error of SetAccessRights.
  dir_->Remove(u"none");
  EXPECT_FALSE(dir_->SetAccessRights(u"f", nullptr));
  EXPECT_TRUE(assertions.Has("Access", "core/file/unix/posixsp", 964));
  EXPECT_EQ(TakeLastError(*dir_).GetCode(), Code(FileErrorCode::NotFound));
  EXPECT_EQ(ModeOf(scratch_ / "f"), S_IFREG | 0644);
}

}  // namespace
