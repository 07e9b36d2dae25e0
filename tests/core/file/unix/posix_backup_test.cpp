// Tests of the "BKUP" and "RSTR" requests of the POSIX directory.
#include "core/file/unix/posix_backup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/file/unix/posix_dir.h"
#include "core/file/unix/the_identifier.h"
#include "core/include/file/backup_requests.h"
#include "core/include/file/file_error.h"
#include "tests/core/file/memory_backup_stream.h"
#include "tests/core/file/unix/scratch.h"

namespace {

using FileTest::MemoryBackupStream;
using FileTest::ScratchDir;

// Backs up entries of a scratch directory into an in-memory chunk stream, restores from that
// stream and compares what is then on disk. BackUp and Restore of the fixture share one stream, so
// a restore reads the chunks the backup before it has left. Tests of special or broken input push
// chunks by hand instead of backing up. A test that needs the stream for a further case calls
// Reset first.
constexpr std::uint32_t Code(FileErrorCode code) { return ToCode(code); }

using FileTest::Le16;
using FileTest::Le32;
using FileTest::Le64;

// The name's length counts its closing zero. "user.a" with "x" gives the lengths 7 and 1, then
// seven name bytes and one value byte: 18 bytes with the header of ten.
std::string XattrRecord(const std::string& name, const std::string& value) {
  return Le16(static_cast<std::uint16_t>(name.size() + 1)) + Le64(value.size()) + name +
         std::string(1, '\0') + value;
}

// False where the file system takes no such attribute; a caller can then leave out its attribute
// checks.
bool SetXattr(const std::string& path, const char* name, const std::string& value) {
  return lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

std::string XattrOf(const std::string& path, const char* name) {
  char buffer[256];
  const ssize_t size = lgetxattr(path.c_str(), name, buffer, sizeof buffer);
  return size < 0 ? std::string("<none>") : std::string(buffer, static_cast<std::size_t>(size));
}

// Zero means that there is no entry, since the mode of an existing one has its file type bits set.
// A link is reported as a link and not as its target.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// The chunk types without the inode flags, which depend on the file system.
std::vector<int> TypesWithoutInodeFlags(const MemoryBackupStream& stream) {
  std::vector<int> types = stream.Types();
  std::erase(types, static_cast<int>(ChunkType::InodeFlags));
  return types;
}

class PosixBackupTest : public ::testing::Test {
 protected:
  // The entry takes the name both as UTF-16 and as native bytes, with the closing zero counted in
  // the size. Widening char by char is right for ASCII names only.
  bool BackUp(posix_dir& from, const char* name) {
    const std::u16string wide(name, name + std::strlen(name));
    const the_identifier entry(wide.c_str(), name, std::strlen(name) + 1);
    BackupRequest request{{BackupRequest::kCode}, {&stream, nullptr, 0}, &entry};
    return from.IOCTL(request);
  }
  // The result of IOCTL is dropped on purpose: the stored error says more, as its sub-error holds
  // the cause.
  Common::Error Restore(posix_dir& into, const char16_t* name) {
    RestoreRequest request{{RestoreRequest::kCode}, {&stream, nullptr, 0}, name};
    into.IOCTL(request);
    return TakeLastError(into);
  }

  // Must stay ahead of dir: members are built in the order of their declaration, and dir takes its
  // path from here.
  ScratchDir scratch;
  posix_dir dir{scratch.Path()};
  MemoryBackupStream stream;
};

TEST_F(PosixBackupTest, RoundTrip_ContentModeAndAttributeInAnotherDirectory) {
  const std::string source = scratch.WriteFile("f", "the content");
  ASSERT_EQ(chmod(source.c_str(), 0640), 0);
  const bool attributes = SetXattr(source, "user.a", "x");
  ASSERT_TRUE(BackUp(dir, "f"));
  // The attribute records are the fifth chunk, type 7. It is expected even if the attribute could
  // not be set, just as the FIFO in the next test has an empty one.
  EXPECT_EQ(TypesWithoutInodeFlags(stream), (std::vector<int>{1, 4, 5, 6, 7}));
  if (attributes) {
    EXPECT_EQ(stream.chunks[4].bytes, XattrRecord("user.a", "x"));
  }
  std::uint32_t flags = 0;
  const int fd = open(source.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Flags of zero count like flags that cannot be read: in both cases no sixth chunk is expected.
  const bool haveFlags = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && flags != 0;
  close(fd);
  if (haveFlags) {
    ASSERT_EQ(stream.chunks.size(), 6u);
    EXPECT_EQ(stream.chunks[5].bytes, Le32(flags));
  } else {
    EXPECT_EQ(stream.chunks.size(), 5u);
  }

  ASSERT_EQ(mkdir((scratch / "other").c_str(), 0755), 0);
  posix_dir other(scratch / "other");
  // Restoring as "g" what was backed up as "f" shows that the name comes from the request and not
  // from the stream.
  ASSERT_TRUE(Restore(other, u"g").IsSuccess());
  const std::string copy = scratch / "other/g";
  EXPECT_EQ(FileTest::ReadWholeFile(copy), "the content");
  EXPECT_EQ(ModeOf(copy), ModeOf(source));
  if (attributes) {
    EXPECT_EQ(XattrOf(copy, "user.a"), "x");
  }
}

TEST_F(PosixBackupTest, DirectoryItselfAndEntryWithoutAttributes) {
  // A null entry asks for the directory itself. Its list lacks type 5, which the file and the FIFO
  // both have.
  BackupRequest request{{BackupRequest::kCode}, {&stream, nullptr, 0}, nullptr};
  ASSERT_TRUE(dir.IOCTL(request));
  EXPECT_EQ(TypesWithoutInodeFlags(stream), (std::vector<int>{1, 6, 7}));
  // The length of 4 is needed: without it the string would end at the first zero byte.
  EXPECT_EQ(stream.chunks[0].bytes, std::string("\x10\0\0\0", 4));

  stream.Reset();
  ASSERT_EQ(mkfifo((scratch / "p").c_str(), 0600), 0);
  ASSERT_TRUE(BackUp(dir, "p"));
  EXPECT_EQ(stream.Types(), (std::vector<int>{1, 5, 6, 7}));
  EXPECT_TRUE(stream.chunks[3].bytes.empty());
}

// File data comes ahead of each broken record, so there is a file to remove when the record is
// refused; mode 0 at the end shows that it is gone. The outer code is the same for all cases and
// the sub-error tells them apart. In "value cut short" the header announces five value bytes, but
// after the seven bytes of the name only one follows.
TEST_F(PosixBackupTest, BadAttributeRecords_FailAndRemoveTheFile) {
  const struct {
    const char* what;
    std::string records;
    std::uint32_t cause;
  } cases[] = {
      {"header cut short", "12345", Code(FileErrorCode::EndOfData)},
      {"name cut short", Le16(7) + Le64(0) + "use", Code(FileErrorCode::EndOfData)},
      {"value cut short", Le16(7) + Le64(5) + std::string("user.a\0x", 8),
       Code(FileErrorCode::EndOfData)},
      {"zero inside the name", Le16(7) + Le64(1) + std::string("user\0a\0x", 8),
       Code(FileErrorCode::BadData)},
      {"empty name", Le16(1) + Le64(0) + std::string(1, '\0'), Code(FileErrorCode::BadData)},
      {"name too long", Le16(300) + Le64(0) + std::string(300, 'n'), Code(FileErrorCode::BadData)},
      {"value too long", Le16(7) + Le64(0xFFFFFFFFFFFF) + std::string("user.a\0", 7),
       Code(FileErrorCode::BadData)},
      {"unknown namespace", XattrRecord("nospace.a", "x"), Code(FileErrorCode::NotSupported)},
  };
  for (const auto& c : cases) {
    stream.Reset();
    stream.chunks.push_back({ChunkType::PlainData, "data"});
    stream.chunks.push_back({ChunkType::ExtendedAttributes, c.records});
    const Common::Error error = Restore(dir, u"e");
    EXPECT_EQ(error.GetCode(), Code(FileErrorCode::RestoreFailed)) << c.what;
    EXPECT_EQ(error.GetSubError().GetCode(), c.cause) << c.what;
    EXPECT_EQ(ModeOf(scratch / "e"), 0u) << c.what;
  }
}

// The link stands where the restored file would go. The restore has to fail, and the unchanged
// text of the target shows that nothing was written through the link.
TEST_F(PosixBackupTest, Restore_NeverWritesThroughALinkInTheEntrysPlace) {
  const std::string outside = scratch.WriteFile("outside", "keep");
  ASSERT_EQ(symlink(outside.c_str(), (scratch / "e").c_str()), 0);
  stream.chunks.push_back({ChunkType::PlainData, "overwritten"});
  const Common::Error error = Restore(dir, u"e");
  EXPECT_EQ(error.GetCode(), Code(FileErrorCode::RestoreFailed));
  EXPECT_EQ(FileTest::ReadWholeFile(outside), "keep");
}

TEST_F(PosixBackupTest, RoundTrip_LinkTargetStraddlingTheConvertersChunks) {
  // Undecodable sequences at the ends of the name converter's first two chunks.
  const std::string target =
      std::string(1023, 'a') + "\xF3\xBC\xBC" + std::string(1022, 'a') + "\xF3\xBC\xBC";
  // The first undecodable sequence takes bytes 1023 to 1025 of the target and so crosses the limit
  // of 1024.
  ASSERT_EQ(symlink(target.c_str(), (scratch / "l").c_str()), 0);
  ASSERT_TRUE(BackUp(dir, "l"));

  ASSERT_EQ(mkdir((scratch / "other").c_str(), 0755), 0);
  posix_dir other(scratch / "other");
  ASSERT_TRUE(Restore(other, u"l").IsSuccess());
  char restored[4096];
  // readlink adds no closing zero, so the comparison relies on the returned length. The target has
  // 2051 bytes and fits the buffer.
  const ssize_t length = readlink((scratch / "other/l").c_str(), restored, sizeof restored);
  ASSERT_GE(length, 0);
  EXPECT_EQ(std::string(restored, static_cast<std::size_t>(length)), target);
}

// The attributes chunk, with the same four bytes a backup of a directory gives, makes "d" a
// directory. The record after it is passed over without an error and without being applied.
TEST_F(PosixBackupTest, Restore_AttributesOnlyOntoRegularFiles) {
  stream.chunks.push_back({ChunkType::Attributes, std::string("\x10\0\0\0", 4)});
  stream.chunks.push_back({ChunkType::ExtendedAttributes, XattrRecord("user.a", "x")});
  ASSERT_TRUE(Restore(dir, u"d").IsSuccess());
  EXPECT_TRUE(S_ISDIR(ModeOf(scratch / "d")));
  EXPECT_EQ(XattrOf(scratch / "d", "user.a"), "<none>");
}

// Calls the function directly, without a request, so that the path and the name can each be null
// while the other is valid.
TEST(PosixRestoreFile, EmptyDirectoryPathOrNameFails) {
  ScratchDir scratch;
  posix_dir dir(scratch.Path());
  MemoryBackupStream stream;
  stream.chunks.push_back({ChunkType::PlainData, "data"});
  const Common::Error noPath = PosixRestoreFile(dir, nullptr, u"e", {&stream, nullptr, 0});
  EXPECT_EQ(noPath.GetCode(), Code(FileErrorCode::RestoreFailed));
  EXPECT_EQ(noPath.GetSubError().GetCode(), Code(FileErrorCode::ReadFailed));
  EXPECT_EQ(PosixRestoreFile(dir, dir.GetDirPath(), nullptr, {&stream, nullptr, 0}).GetCode(),
            Code(FileErrorCode::RestoreFailed));
}

}  // namespace
