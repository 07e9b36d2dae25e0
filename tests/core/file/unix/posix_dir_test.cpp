// Tests of the POSIX directory: entry paths, opening and creating files, special directories.
#include "core/file/unix/posix_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "core/file/unix/posix_dir_iterator.h"
#include "core/include/file/file_error.h"
#include "host/tarnix_supp/test_control.h"
#include "tests/core/file/unix/scratch.h"

namespace {

using FileTest::ScratchDir;

// Checks how posix_dir joins UTF-16 names to its native path, opens and creates entries there, and
// stores a failure in the directory object. A failed call answers null or false; the test then
// fetches the error with TakeLastError and compares its code, its path field and the nested
// causes, the innermost of which holds the errno. Refusals by the system are planned with
// FailNextTarnixCall right before the call that should meet them. HOME and the working directory
// belong to the whole process, so the tests that change them put them back.
std::uint32_t CodeOf(FileErrorCode code) { return ToCode(code); }

std::u16string DirPath(i_dir& dir) { return dir.GetDirPath(); }

// Widens byte by byte, which is right for ASCII text; scratch paths are expected to hold nothing
// else.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Reads from the current position for the length of the whole file, so it expects a freshly opened
// file. A short read leaves zero bytes at the end, which the comparison with the expected text
// shows.
std::string ReadAll(ri_file& file) {
  std::string content(file.Size(), '\0');
  file.Read(content.data(), content.size());
  return content;
}

class PosixDirTest : public ::testing::Test {
 protected:
  ScratchDir scratch_;
};

TEST_F(PosixDirTest, NamesAreJoinedAndNormalised) {
  std::filesystem::create_directories(scratch_ / "lib/a");
  std::filesystem::create_directories(scratch_ / "log");
  scratch_.WriteFile("log/x", "log x");
  scratch_.WriteFile("lib/a/b", "a b");
  const std::string absolute = scratch_.WriteFile("abs", "absolute");
  struct Case {
    std::u16string name;
    const char* content;
  };
  // Seen from lib, "../log/x" leads to log/x, "./a//b" loses the dot and the doubled separator and
  // leads to lib/a/b, and an absolute name ignores lib altogether.
  const Case cases[] = {
      {u"../log/x", "log x"},
      {u"./a//b", "a b"},
      {Wide(absolute), "absolute"},
  };
  posix_dir dir(scratch_ / "lib");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    std::unique_ptr<ri_file> file = dir.OpenRead(c.name.c_str(), 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(*file), c.content);
    EXPECT_TRUE(dir.GetLastError().IsSuccess());
  }
}

TEST_F(PosixDirTest, RootStaysRootAndHasOneSeparator) {
  posix_dir root("/");
  // The parent of the root is the root again, and its path must not grow to "//".
  std::unique_ptr<i_dir> up = root.OpenDir(u"..");
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(DirPath(*up), u"/");
  EXPECT_EQ(DirPath(root), u"/");
  posix_dir sub(scratch_.Path());
  // The directory was given without a trailing separator, but its path is answered with one.
  EXPECT_EQ(DirPath(sub), Wide(scratch_.Path() + "/"));
}

TEST_F(PosixDirTest, RelationComparesPathsBySegment) {
  posix_dir a("/a");
  posix_dir ab("/ab");
  posix_dir aB("/a/b");
  posix_dir secondA("/a");
  posix_dir root("/");
  // "/ab" begins with the text "/a" but is another segment, so a plain prefix comparison would
  // wrongly call it inside.
  EXPECT_EQ(a.GetRelation(&ab), kUnrelatedDir);
  EXPECT_EQ(a.GetRelation(&aB), kInsideDir);
  EXPECT_EQ(a.GetRelation(&secondA), kSameDir);
  EXPECT_EQ(a.GetRelation(&a), kSameDir);
  // The root already ends in a separator; a comparison that looked for "//" as the prefix would
  // miss "/a/b".
  EXPECT_EQ(root.GetRelation(&aB), kInsideDir);
  // The relation has a direction: it tells where the argument lies as seen from the object, and a
  // parent does not lie inside its child.
  EXPECT_EQ(aB.GetRelation(&a), kUnrelatedDir);
  EXPECT_EQ(a.GetRelation(nullptr), kUnrelatedDir);
}

TEST_F(PosixDirTest, OpenPathOpensDirectoryPartAndMovesToLastComponent) {
  posix_dir dir(scratch_.Path());
  const char16_t* path = u"x/y/z.txt";
  // The pointer is taken by reference: "x/y/" becomes the directory and the pointer moves 4
  // characters on to "z.txt". The test never creates x/y, so a directory object can be had for a
  // path that does not exist.
  std::unique_ptr<i_dir> sub = dir.OpenPath(path);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(DirPath(*sub), Wide(scratch_.Path() + "/x/y/"));
  EXPECT_EQ(std::u16string(path), u"z.txt");

  const char16_t* bare = u"z.txt";
  const char16_t* const before = bare;
  std::unique_ptr<i_dir> same = dir.OpenPath(bare);
  ASSERT_NE(same, nullptr);
  // Without a directory part the pointer itself must stay where it was, so addresses are compared
  // here and not texts.
  EXPECT_EQ(bare, before);
  EXPECT_EQ(dir.GetRelation(same.get()), kSameDir);
}

TEST_F(PosixDirTest, CreateWritesNewFileWithModeAndCloseOnExec) {
  posix_dir dir(scratch_.Path());
  const AccessRights rights{0, 0600};
  std::unique_ptr<rio_file> file = dir.Create(u"new", 0, &rights);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->Write("hello", 5));
  struct stat status {};
  ASSERT_EQ(stat((scratch_ / "new").c_str(), &status), 0);
  // The usual umask of 022 takes nothing from 0600, so the requested bits arrive unchanged.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const int fd = dynamic_cast<posix_file&>(*file).GetDescriptor();
  // Without this flag a program started by exec would inherit the open descriptor.
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  // Without manual locking the writer holds the whole file.
  EXPECT_FALSE(FileTest::IsLockableByOtherProcess(scratch_ / "new"));
  file.reset();
  EXPECT_EQ(FileTest::ReadWholeFile(scratch_ / "new"), "hello");

  // Creating over an existing file empties it: the 5 bytes of "hello" are gone and the size is 0.
  // The 1 asks for manual locking, so other processes can lock the file while it is open. Null
  // rights are accepted.
  std::unique_ptr<rio_file> again = dir.Create(u"new", 1, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Size(), 0u);
  EXPECT_TRUE(FileTest::IsLockableByOtherProcess(scratch_ / "new"));
}

TEST_F(PosixDirTest, CreateFailuresKeepMappedCodesAndWrapOpenFailures) {
  std::filesystem::create_directory(scratch_ / "sub");
  posix_dir dir(scratch_.Path());
  // The parent directory is missing, so open fails with ENOENT. That errno has a file code of its
  // own, and the error holds the errno directly below it.
  EXPECT_EQ(dir.Create(u"missing/f", 0, nullptr), nullptr);
  Common::Error error = TakeLastError(dir);
  EXPECT_EQ(error.GetCode(), CodeOf(FileErrorCode::NotFound));
  EXPECT_STREQ(error.GetTextField("path"), (scratch_ / "missing/f").c_str());
  EXPECT_EQ(error.GetSubError().GetNumberField("code"), ENOENT);

  // Opening a directory for writing fails with EISDIR, which has no file code of its own. The
  // chain is then one level deeper: CreateFailed, below it OpenFailed, below that the errno.
  EXPECT_EQ(dir.Create(u"sub", 0, nullptr), nullptr);
  error = TakeLastError(dir);
  EXPECT_EQ(error.GetCode(), CodeOf(FileErrorCode::CreateFailed));
  EXPECT_EQ(error.GetSubError().GetCode(), CodeOf(FileErrorCode::OpenFailed));
  EXPECT_EQ(error.GetSubError().GetSubError().GetNumberField("code"), EISDIR);
}

TEST_F(PosixDirTest, ExclusiveCreateMakesOnlyNewFilesAndFollowsNoLink) {
  scratch_.WriteFile("present", "kept");
  // The link points to a file that does not exist. An ordinary create would follow it and make
  // "planted"; an exclusive one must refuse the link itself.
  ASSERT_EQ(symlink((scratch_ / "planted").c_str(), (scratch_ / "link").c_str()), 0);
  posix_dir dir(scratch_.Path());

  std::unique_ptr<posix_file> fresh = dir.CreateExclusive(u"fresh", 0, 0600);
  ASSERT_NE(fresh, nullptr);
  struct stat status {};
  ASSERT_EQ(fstat(fresh->GetDescriptor(), &status), 0);
  // The wider mask also covers the set-id and sticky bits, which must all be clear.
  EXPECT_EQ(status.st_mode & 07777, 0600u);

  for (const char16_t* name : {u"present", u"link"}) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(name)));
    EXPECT_EQ(dir.CreateExclusive(name, 0, 0600), nullptr);
    EXPECT_EQ(dir.GetLastError().GetCode(), CodeOf(FileErrorCode::AlreadyExists));
  }
  // A refusal must also leave no trace: the old content is still there and the target of the link
  // was not made.
  std::unique_ptr<ri_file> present = dir.OpenRead(u"present", 0);
  ASSERT_NE(present, nullptr);
  EXPECT_EQ(ReadAll(*present), "kept");
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "planted"));
}

TEST_F(PosixDirTest, FileLockedByAnotherProcessIsNotTruncated) {
  const std::string path = scratch_.WriteFile("locked", "keep me");
  posix_dir dir(scratch_.Path());
  // Counted before the attempts, so that a descriptor left open by the failed create shows as a
  // difference below.
  const int descriptors = HostTest::GetOpenTarnixDescriptorCount();
  FileTest::ForeignLock foreign(path);
  ASSERT_TRUE(foreign.IsLocked());

  // The file has to be opened without truncation, then locked, and emptied last. Truncating on
  // open would destroy "keep me" before the lock is refused.
  EXPECT_EQ(dir.Create(u"locked", 0, nullptr), nullptr);
  const Common::Error error = TakeLastError(dir);
  EXPECT_EQ(error.GetCode(), CodeOf(FileErrorCode::AccessDenied));
  // The outer code tells the caller that access was denied, and the cause below it names the lock
  // as the reason.
  EXPECT_EQ(error.GetSubError().GetCode(), CodeOf(FileErrorCode::LockFailed));
  EXPECT_EQ(FileTest::ReadWholeFile(path), "keep me");
  EXPECT_EQ(HostTest::GetOpenTarnixDescriptorCount(), descriptors);

  EXPECT_EQ(dir.OpenRead(u"locked", 0), nullptr);
  EXPECT_EQ(TakeLastError(dir).GetCode(), CodeOf(FileErrorCode::AccessDenied));
  // With manual locking no whole-file lock is tried, so the foreign lock does not stop this open.
  EXPECT_NE(dir.OpenRead(u"locked", 1), nullptr);
}

TEST_F(PosixDirTest, RefusedOpenIsMappedWithPath) {
  const std::string path = scratch_.WriteFile("f", "x");
  posix_dir dir(scratch_.Path());
  struct Case {
    int errnoValue;
    FileErrorCode expected;
  };
  // The first three errnos have file codes of their own. EIO has none, so the code of the
  // operation, OpenFailed, stays.
  const Case cases[] = {
      {EACCES, FileErrorCode::AccessDenied},
      {EROFS, FileErrorCode::ReadOnly},
      {EBUSY, FileErrorCode::NotReady},
      {EIO, FileErrorCode::OpenFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errnoValue);
    // The planned failure serves one call, so it is set anew for each case.
    HostTest::FailNextTarnixCall(HostTest::TarnixCall::kOpen, c.errnoValue);
    EXPECT_EQ(dir.OpenWrite(u"f", 0), nullptr);
    const Common::Error error = TakeLastError(dir);
    EXPECT_EQ(error.GetCode(), CodeOf(c.expected));
    EXPECT_STREQ(error.GetTextField("path"), path.c_str());
    EXPECT_EQ(error.GetSubError().GetNumberField("code"), c.errnoValue);
  }
  // Each operation on a named entry replaces what was stored before.
  HostTest::FailNextTarnixCall(HostTest::TarnixCall::kOpen, EACCES);
  EXPECT_EQ(dir.OpenRead(u"f", 0), nullptr);
  EXPECT_NE(dir.OpenRead(u"f", 0), nullptr);
  EXPECT_TRUE(dir.GetLastError().IsSuccess());
}

TEST_F(PosixDirTest, NameWithoutNativeFormIsRefused) {
  scratch_.WriteFile("f", "x");
  // The directory path names a readable file on purpose. If an unusable name were treated as an
  // empty one, the open could end up at that file instead of being refused.
  posix_dir dir(scratch_ / "f");
  // A high surrogate without its partner is not valid UTF-16 and has no UTF-8 form, so no native
  // name can be made from it.
  const char16_t loneSurrogate[] = {0xD800, 0};
  EXPECT_EQ(dir.OpenRead(loneSurrogate, 0), nullptr);
  EXPECT_EQ(TakeLastError(dir).GetCode(), CodeOf(FileErrorCode::OpenFailed));
  // The cast picks the overload that takes a name; iterators and identifiers can be passed as
  // pointers too.
  EXPECT_EQ(dir.OpenRead(static_cast<const char16_t*>(nullptr), 0), nullptr);
  EXPECT_EQ(TakeLastError(dir).GetCode(), CodeOf(FileErrorCode::OpenFailed));
}

TEST_F(PosixDirTest, SpecialDirectoriesAreFixedPathsAndHome) {
  const char* savedHome = std::getenv("HOME");
  // Copied at once, because the setenv calls below may invalidate the pointer that getenv
  // returned.
  const std::string home = savedHome ? savedHome : "";
  struct Case {
    std::uint32_t kind;
    const char* home;
    const char16_t* path;  // null: refused with `code`
    FileErrorCode code;
  };
  // The last three rows are refusals: a relative HOME, an empty HOME, and a kind that is not
  // known. In the rows that give a path, the code is not looked at.
  const Case cases[] = {
      {kSpecialDirVarLib, "/h", u"/var/lib/", {}},
      {kSpecialDirTemp, "/h", u"/tmp/", {}},
      {kSpecialDirVarLog, "/h", u"/var/log/", {}},
      {kSpecialDirHome, "/home/u", u"/home/u/", {}},
      {kSpecialDirUserHome, "/home/v/", u"/home/v/", {}},
      {kSpecialDirHome, "home/u", nullptr, FileErrorCode::OpenFailed},
      {kSpecialDirUserHome, "", nullptr, FileErrorCode::OpenFailed},
      {150, "/h", nullptr, FileErrorCode::NotSupported},
  };
  std::unique_ptr<posix_dir> current = OpenCurrentDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    setenv("HOME", c.home, 1);
    // A failure stored before stays when the special directory opens.
    current->OpenRead(static_cast<const char16_t*>(nullptr), 0);
    std::unique_ptr<i_dir> dir = current->OpenSpecialDir(c.kind);
    if (c.path != nullptr) {
      ASSERT_NE(dir, nullptr);
      EXPECT_EQ(DirPath(*dir), c.path);
      // A success leaves the older failure stored, so a caller has to judge by the returned
      // pointer and not by the error.
      EXPECT_EQ(TakeLastError(*current).GetCode(), CodeOf(FileErrorCode::OpenFailed));
    } else {
      EXPECT_EQ(dir, nullptr);
      // The rows with OpenFailed match the failure planted above as well; it is the NotSupported
      // row that shows a refusal replacing it.
      EXPECT_EQ(TakeLastError(*current).GetCode(), CodeOf(c.code));
    }
  }
  setenv("HOME", home.c_str(), 1);
}

TEST_F(PosixDirTest, CurrentDirectoryIsReadOnce) {
  char buffer[4096];
  ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
  const std::string before = buffer;
  // This call settles the path, if no earlier one has, while the working directory is still the
  // first one. After the chdir below, the same answer must come back.
  EXPECT_EQ(OpenCurrentDir()->GetNativePath(), before);
  ASSERT_EQ(chdir(scratch_.Path().c_str()), 0);
  const std::string after = OpenCurrentDir()->GetNativePath();
  // Going back comes before the comparison, so that a mismatch does not leave later tests in a
  // scratch directory that will be removed.
  ASSERT_EQ(chdir(before.c_str()), 0);
  EXPECT_EQ(after, before);
}

TEST_F(PosixDirTest, IteratorOfEmptyDirectoryStandsAtTheEnd) {
  posix_dir dir(scratch_.Path());
  TakeLastError(dir);
  // Plants a failure in the directory, so that the success seen after GetIterator shows that the
  // call has cleared it.
  dir.OpenRead(static_cast<const char16_t*>(nullptr), 0);
  std::unique_ptr<i_dir::iterator> listing = dir.GetIterator();
  // An empty directory gives an iterator and not null; that there is no first entry is seen from
  // its stored error.
  ASSERT_NE(listing, nullptr);
  EXPECT_TRUE(dir.GetLastError().IsSuccess());
  const Common::Error& end = listing->GetLastError();
  EXPECT_EQ(end.GetCode(), CodeOf(FileErrorCode::EndOfData));
  EXPECT_STREQ(end.GetTextField("path"), (scratch_.Path() + "/").c_str());
  EXPECT_EQ(end.GetSubError().GetCode(), Common::kPosixErrorCode);
  // An errno of 0 as the cause marks a regular end of the directory, as opposed to a failed read.
  EXPECT_EQ(end.GetSubError().GetNumberField("code"), 0);
  EXPECT_EQ(dynamic_cast<posix_dir::stat_iterator&>(*listing).GetNativeName(), nullptr);
}

TEST_F(PosixDirTest, IteratorFailuresAreStoredInTheDirectory) {
  posix_dir missing(scratch_ / "missing");
  // Making the object for a missing directory does not fail; the listing does. There is then no
  // iterator to hold the error, so the directory keeps it.
  EXPECT_EQ(missing.GetIterator(), nullptr);
  Common::Error error = TakeLastError(missing);
  EXPECT_EQ(error.GetCode(), CodeOf(FileErrorCode::NotFound));
  EXPECT_STREQ(error.GetTextField("path"), (scratch_ / "missing").c_str());
  EXPECT_EQ(missing.GetSelfIterator(0), nullptr);
  EXPECT_EQ(TakeLastError(missing).GetCode(), CodeOf(FileErrorCode::NotFound));

  posix_dir dir(scratch_.Path());
  EXPECT_EQ(dir.GetIterator(u"absent"), nullptr);
  error = TakeLastError(dir);
  EXPECT_EQ(error.GetCode(), CodeOf(FileErrorCode::NotFound));
  EXPECT_EQ(dir.GetIterator(static_cast<const file_identifier*>(nullptr)), nullptr);
  EXPECT_EQ(TakeLastError(dir).GetCode(), CodeOf(FileErrorCode::OpenFailed));
}

TEST_F(PosixDirTest, EntriesAreNamedByIteratorsAndIdentifiers) {
  std::filesystem::create_directory(scratch_ / "d");
  scratch_.WriteFile("d/b", "bee");
  scratch_.WriteFile("d/a", "ay");
  posix_dir dir(scratch_ / "d");
  std::unique_ptr<i_dir::iterator> listing = dir.GetIterator();
  ASSERT_NE(listing, nullptr);
  // Taken before Next, and it must still name the first entry after the listing has moved on.
  std::unique_ptr<file_identifier> first = listing->GetIdentifier();
  const std::u16string firstName = listing->GetName();
  std::unique_ptr<ri_file> byIterator = dir.OpenRead(listing.get(), 0);
  ASSERT_NE(byIterator, nullptr);
  ASSERT_TRUE(listing->Next());
  std::unique_ptr<file_identifier> second = listing->GetIdentifier();

  std::unique_ptr<ri_file> byIdentifier = dir.OpenRead(first.get(), 0);
  ASSERT_NE(byIdentifier, nullptr);
  // Either file can be listed first, so the expected content is worked out from the name that was
  // seen.
  EXPECT_EQ(ReadAll(*byIdentifier), firstName == u"a" ? "ay" : "bee");
  // This file was opened through the iterator before it moved, so it still reads the first entry.
  EXPECT_EQ(ReadAll(*byIterator), firstName == u"a" ? "ay" : "bee");
  std::unique_ptr<i_dir::iterator> entry = dir.GetIterator(second.get());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::u16string(entry->GetName()), firstName == u"a" ? u"b" : u"a");
  EXPECT_EQ(dir.CompareNames(first.get(), first.get()), 0);
  // The test holds just "a" and "b", so the comparison is negative exactly when "a" was listed
  // first.
  EXPECT_EQ(dir.CompareNames(first.get(), second.get()) < 0, firstName == u"a");
  // Null sorts before an identifier, and two nulls are equal.
  EXPECT_LT(dir.CompareNames(nullptr, first.get()), 0);
  EXPECT_EQ(dir.CompareNames(nullptr, nullptr), 0);

  EXPECT_FALSE(listing->Next());
  // A finished listing names no entry, so it cannot be used to open one.
  EXPECT_EQ(dir.OpenRead(listing.get(), 0), nullptr);
  EXPECT_EQ(TakeLastError(dir).GetCode(), CodeOf(FileErrorCode::OpenFailed));
}

TEST_F(PosixDirTest, DriveSizeIsReported) {
  posix_dir dir(scratch_.Path());
  std::uint64_t total = 0, free = 0, available = 0;
  EXPECT_TRUE(dir.GetDriveSize(total, free, available));
  EXPECT_GT(total, 0u);
  EXPECT_LE(free, total);
  // File systems may reserve blocks for the superuser. These count as free but are not available
  // to others, hence the order available, free, total.
  EXPECT_LE(available, free);

  posix_dir missing(scratch_ / "missing");
  // Set to a value other than 0, so that the clearing on failure can be seen.
  total = 1;
  EXPECT_FALSE(missing.GetDriveSize(total, free, available));
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(TakeLastError(missing).GetCode(), CodeOf(FileErrorCode::NotFound));
}

TEST_F(PosixDirTest, InterfaceDefaultsReplaceTheStoredError) {
  posix_dir dir(scratch_.Path());
  char16_t label[4] = {u'x', u'y', 0, 0};
  // A buffer of length 0 must not be written to, so the "x" stays. With length 4, the label is cut
  // to an empty text although the call fails.
  EXPECT_FALSE(dir.GetVolumeLabel(label, 0));
  EXPECT_EQ(label[0], u'x');
  EXPECT_EQ(TakeLastError(dir).GetCode(), CodeOf(FileErrorCode::NotSupported));
  EXPECT_FALSE(dir.GetVolumeLabel(label, 4));
  EXPECT_EQ(label[0], u'\0');

  // Stores a failure with another code first, so that NotSupported below must come from the call
  // being tested.
  dir.OpenRead(u"absent", 0);
  EXPECT_FALSE(dir.SetDOSAttributes(u"f", 1));
  EXPECT_EQ(TakeLastError(dir).GetCode(), CodeOf(FileErrorCode::NotSupported));
  IoctlRequest request{MakeIoctlCode("GMFN")};
  dir.OpenRead(u"absent", 0);
  EXPECT_FALSE(dir.IOCTL(request));
  EXPECT_EQ(TakeLastError(dir).GetCode(), CodeOf(FileErrorCode::NotSupported));
}

TEST_F(PosixDirTest, CloneResolveAndWritingSideOpenTheSameDirectory) {
  posix_dir dir(scratch_.Path());
  std::unique_ptr<i_dir> clone = dir.Clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(dir.GetRelation(clone.get()), kSameDir);

  std::unique_ptr<i_dir::iterator> self = dir.GetSelfIterator(0);
  ASSERT_NE(self, nullptr);
  std::unique_ptr<file_identifier> id = self->GetIdentifier();
  // Resolving the identifier of the directory itself leads back to the same directory, together
  // with an identifier to use there. For a null identifier, that second part is null.
  i_dir::Resolved resolved = dir.ResolveSymLinks(id.get());
  ASSERT_NE(resolved.first, nullptr);
  EXPECT_EQ(dir.GetRelation(resolved.first.get()), kSameDir);
  EXPECT_NE(resolved.second, nullptr);
  EXPECT_EQ(dir.ResolveSymLinks(nullptr).second, nullptr);

  o_dir& writing = dir;
  std::unique_ptr<ro_dir> sub = writing.OpenDir(u"sub");
  ASSERT_NE(sub, nullptr);
  // The writing interface is cast across to the reading one, since the path is asked for there. A
  // null or unrelated object would not pass: the pointer is checked first, and a failed reference
  // cast throws.
  EXPECT_EQ(DirPath(dynamic_cast<i_dir&>(*sub)), Wide(scratch_.Path() + "/sub/"));
  std::unique_ptr<ro_file> created = writing.Create(u"via-o_dir", 0, nullptr);
  EXPECT_NE(created, nullptr);
}

}  // namespace
