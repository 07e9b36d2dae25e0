// Tests of the POSIX directory iterators: listing, entry kinds and attributes.
#include "core/file/unix/posix_dir_iterator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "core/include/file/file_error.h"
#include "tests/core/file/unix/scratch.h"

namespace {

using FileTest::ScratchDir;

// Makes small directories in a scratch area and checks what the iterators of posix_dir answer for
// their entries. GetIterator without a name gives a listing that already stands on its first entry
// and moves with Next; with a name it gives one entry that cannot be moved. The tests make the
// files first, since an iterator keeps the status it took, and then compare kinds, link texts and
// attributes with what lstat reports. They also fix what a listing answers once it has run out of
// entries.
struct Listed {
  EntryKind kind;
  std::u16string target;  // of symbolic links
  bool hidden;
};

// Collects a listing into a map, as the order of directory entries is up to the file system. The
// iterator stands on an entry from the start, so the loop reads before it moves. An empty
// directory ends at the error check and gives an empty map, and so does a null iterator.
std::map<std::u16string, Listed> ListAll(i_dir& dir) {
  std::map<std::u16string, Listed> entries;
  std::unique_ptr<i_dir::iterator> listing = dir.GetIterator();
  if (listing == nullptr) return entries;
  do {
    if (!listing->GetLastError().IsSuccess()) break;
    const char16_t* target = listing->GetSymLinkTarget();
    // Entries that are no links answer a null target, which must not reach the string constructor,
    // so it becomes an empty text here. Name and target are copied before Next moves the iterator
    // on.
    entries[listing->GetName()] = {listing->GetKind(), target ? target : u"", listing->IsHidden()};
  } while (listing->Next());
  return entries;
}

class PosixDirIteratorTest : public ::testing::Test {
 protected:
  ScratchDir scratch_;
};

TEST_F(PosixDirIteratorTest, ListingGivesEveryEntryWithItsKind) {
  scratch_.WriteFile("file", "content");
  scratch_.WriteFile(".hidden", "");
  std::filesystem::create_directory(scratch_ / "sub");
  ASSERT_EQ(mkfifo((scratch_ / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("../t", (scratch_ / "link").c_str()), 0);
  // symlink does not check its target, so a link to nowhere can be made and must still be listed
  // as a link with its text unchanged.
  ASSERT_EQ(symlink("/nowhere/at/all", (scratch_ / "dangling").c_str()), 0);
  posix_dir dir(scratch_.Path());

  const std::map<std::u16string, Listed> entries = ListAll(dir);
  // Six entries were made above. Listing "." and ".." as well would give eight, so the count also
  // shows that they are left out.
  ASSERT_EQ(entries.size(), 6u);
  struct Case {
    const char16_t* name;
    EntryKind kind;
    const char16_t* target;
    bool hidden;
  };
  const Case expected[] = {
      {u"file", EntryKind::RegularFile, u"", false},
      {u".hidden", EntryKind::RegularFile, u"", true},
      {u"sub", EntryKind::Directory, u"", false},
      {u"fifo", EntryKind::Fifo, u"", false},
      {u"link", EntryKind::SymbolicLink, u"../t", false},
      {u"dangling", EntryKind::SymbolicLink, u"/nowhere/at/all", false},
  };
  for (const Case& c : expected) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.name)));
    ASSERT_EQ(entries.count(c.name), 1u);
    const Listed& entry = entries.at(c.name);
    EXPECT_EQ(entry.kind, c.kind);
    EXPECT_EQ(entry.target, c.target);
    EXPECT_EQ(entry.hidden, c.hidden);
  }
  // The numbers are fixed beside the names, so that renumbering the enumeration fails here.
  EXPECT_EQ(static_cast<std::uint32_t>(EntryKind::Directory), 128u);
  EXPECT_EQ(static_cast<std::uint32_t>(EntryKind::Fifo), 3u);
  EXPECT_EQ(static_cast<std::uint32_t>(EntryKind::SymbolicLink), 5u);
}

TEST_F(PosixDirIteratorTest, SymbolicLinkReportsItselfAndKeepsItsTarget) {
  ASSERT_EQ(symlink("../t", (scratch_ / "l").c_str()), 0);
  posix_dir dir(scratch_.Path());
  std::unique_ptr<i_dir::iterator> entry = dir.GetIterator(u"l");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetKind(), EntryKind::SymbolicLink);
  // The size of a link is the length of its text: "../t" has 4 bytes.
  EXPECT_EQ(entry->GetSize(), 4u);
  EXPECT_EQ(std::u16string(entry->GetSymLinkTarget()), u"../t");
  // The text was read once while the link existed. With the link gone, the second answer can come
  // from nowhere but the kept copy.
  ASSERT_EQ(unlink((scratch_ / "l").c_str()), 0);
  EXPECT_EQ(std::u16string(entry->GetSymLinkTarget()), u"../t");
}

TEST_F(PosixDirIteratorTest, LinkTextThatCannotBeReadIsNullThenEmpty) {
  ASSERT_EQ(symlink("../t", (scratch_ / "l").c_str()), 0);
  posix_dir dir(scratch_.Path());
  std::unique_ptr<i_dir::iterator> entry = dir.GetIterator(u"l");
  ASSERT_NE(entry, nullptr);
  // The status was taken at construction; the read of the text comes too late.
  ASSERT_EQ(unlink((scratch_ / "l").c_str()), 0);
  // The first failed read answers null and later ones an empty text, so the order of these two
  // calls matters: a caller that asks twice cannot tell the failure from an empty target by the
  // second answer.
  EXPECT_EQ(entry->GetSymLinkTarget(), nullptr);
  const char16_t* again = entry->GetSymLinkTarget();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(std::u16string(again), u"");
  EXPECT_EQ(entry->GetKind(), EntryKind::SymbolicLink);
  // The failed read of the text is not stored as an error, so the null above is its sole sign.
  EXPECT_TRUE(entry->GetLastError().IsSuccess());
}

TEST_F(PosixDirIteratorTest, AttributesComeFromLstat) {
  const std::string path = scratch_.WriteFile("f", std::string(5000, 'x'));
  // Times are answered in whole milliseconds with the rest cut off: 5 s and 7900 µs are 5007.9 ms
  // and give 5007, while 7 s and 250000 µs give 7250.
  const timeval times[2] = {{7, 250000}, {5, 7900}};  // access, modification
  ASSERT_EQ(utimes(path.c_str(), times), 0);
  struct stat status {};
  // Taken after the write and after utimes, so that it describes the same state as the iterator
  // made below.
  ASSERT_EQ(lstat(path.c_str(), &status), 0);
  posix_dir dir(scratch_.Path());
  std::unique_ptr<i_dir::iterator> listing = dir.GetIterator();
  ASSERT_NE(listing, nullptr);
  EXPECT_EQ(std::u16string(listing->GetName()), u"f");
  EXPECT_EQ(listing->GetSize(), 5000u);
  // st_blocks counts units of 512 bytes whatever the block size of the file system.
  EXPECT_EQ(listing->GetAllocatedSize(), static_cast<std::uint64_t>(status.st_blocks) * 512);
  EXPECT_EQ(listing->GetModificationTime(), 5007u);
  EXPECT_EQ(listing->GetAccessTime(), 7250u);
  EXPECT_EQ(listing->GetUnixMode(), status.st_mode);
  EXPECT_EQ(listing->GetUnixOwner(), status.st_uid);
  EXPECT_EQ(listing->GetUnixGroup(), status.st_gid);
  EXPECT_EQ(listing->GetLinkCount(), 1u);
  EXPECT_EQ(listing->GetInode(), status.st_ino);
  EXPECT_EQ(listing->GetDOSAttributes(), 0xFFFFFFFFu);
  EXPECT_EQ(std::u16string(listing->GetAlternateName()), u"f");
  EXPECT_EQ(listing->GetSymLinkTarget(), nullptr);
  EXPECT_TRUE(listing->GetLastError().IsSuccess());
}

TEST_F(PosixDirIteratorTest, DeviceNumbersAreSplit) {
  posix_dir dev("/dev");
  std::unique_ptr<i_dir::iterator> null = dev.GetIterator(u"null");
  ASSERT_NE(null, nullptr);
  EXPECT_EQ(null->GetKind(), EntryKind::CharacterDevice);
  // Linux gives /dev/null the device number 1:3. As the two parts differ, mixing them up would
  // show.
  EXPECT_EQ(null->GetDeviceMajor(), 1u);
  EXPECT_EQ(null->GetDeviceMinor(), 3u);
}

TEST_F(PosixDirIteratorTest, EndedListingAnswersNeutralValues) {
  scratch_.WriteFile("only", "x");
  posix_dir dir(scratch_.Path());
  std::unique_ptr<i_dir::iterator> listing = dir.GetIterator();
  ASSERT_NE(listing, nullptr);
  EXPECT_FALSE(listing->Next());
  EXPECT_EQ(listing->GetLastError().GetCode(), ToCode(FileErrorCode::EndOfData));
  EXPECT_FALSE(listing->Next());
  // No entry is current any more, yet the getters still answer. Size 0 and RegularFile look like
  // an empty file, so a caller has to learn of the end from Next or from the stored error.
  EXPECT_EQ(listing->GetUnixMode(), 0xFFFFFFFFu);
  EXPECT_EQ(listing->GetLinkCount(), 1u);
  EXPECT_TRUE(listing->IsHidden());
  EXPECT_EQ(listing->GetSize(), 0u);
  EXPECT_EQ(listing->GetKind(), EntryKind::RegularFile);
  EXPECT_EQ(listing->GetIdentifier(), nullptr);
  EXPECT_EQ(std::u16string(listing->GetName()), u"");
  // The second Next and the getters in between have left the end-of-data error in place.
  EXPECT_EQ(listing->GetLastError().GetCode(), ToCode(FileErrorCode::EndOfData));
}

TEST_F(PosixDirIteratorTest, SingleEntryKeepsItsFirstStatusAndNeverMoves) {
  const std::string path = scratch_.WriteFile("f", "abc");
  posix_dir dir(scratch_.Path());
  std::unique_ptr<i_dir::iterator> entry = dir.GetIterator(u"f");
  ASSERT_NE(entry, nullptr);
  scratch_.WriteFile("f", "longer content");
  // The file now holds 14 bytes, but the entry still answers the 3 it had when the iterator was
  // made.
  EXPECT_EQ(entry->GetSize(), 3u);
  EXPECT_FALSE(entry->Next());
  // A single entry refuses to move with NotSupported, where a finished listing gives EndOfData.
  EXPECT_EQ(entry->GetLastError().GetCode(), ToCode(FileErrorCode::NotSupported));

  std::unique_ptr<i_dir::iterator> self = dir.GetSelfIterator(0);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->GetKind(), EntryKind::Directory);
  EXPECT_EQ(std::u16string(self->GetName()),
            std::u16string(u"") + std::filesystem::path(scratch_.Path()).filename().u16string());
  posix_dir root("/");
  // The root has no last component to serve as its name, so it is named by the separator itself.
  EXPECT_EQ(std::u16string(root.GetSelfIterator(0)->GetName()), u"/");
}

}  // namespace
