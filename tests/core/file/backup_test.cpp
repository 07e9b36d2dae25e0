// Tests of the backup of one directory entry as typed chunks.
#include "core/file/backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/file/unix/posix_dir.h"
#include "core/file/unix/the_identifier.h"
#include "core/include/file/file_error.h"
#include "tests/core/file/memory_backup_stream.h"
#include "tests/core/file/unix/scratch.h"

namespace {

using FileTest::MemoryBackupStream;
using FileTest::ScratchDir;

// Backs up single entries of a scratch directory with CommonBackupFile and checks the typed chunks
// that reach a memory stream. The fixture's BackUp builds the parameters and picks either a named
// entry or the directory itself; the tests then compare chunk types and payload bytes. Owner and
// mode in the expected records come from lstat at run time, so they fit whichever user runs the
// tests. The last test calls the iterator form without the fixture.
constexpr std::uint32_t Code(FileErrorCode code) { return ToCode(code); }

using FileTest::Le32;

// Goes from the highest byte down, so the byte at `offset` ends up lowest: 02 01 followed by six
// zeros gives 0x0102. The cast keeps a byte such as 0xFF from being sign-extended over the higher
// ones. Eight bytes must follow from `offset`.
std::uint64_t Le64At(const std::string& bytes, std::size_t offset) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
  return value;
}

// The fixed part of a type record as the backup is to write it for `path`.
std::string TypeRecord(std::uint32_t size, std::uint32_t kind, const std::string& path) {
  // lstat describes a symbolic link itself, where stat would give the mode and owner of its
  // target.
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0);
  return Le32(size) + Le32(kind) + Le32(status.st_uid) + Le32(status.st_gid) + Le32(status.st_mode);
}

// Keeps the reported totals in order. Setting `cancelled` before the backup starts makes the first
// query answer yes.
class CountingCallback final : public BackupCallback {
 public:
  bool cancelled = false;
  std::vector<std::uint64_t> reports;
  void ReportProgress(std::uint64_t bytes) override { reports.push_back(bytes); }
  bool IsCancelled() override { return cancelled; }
  int Ask(const Common::Error&, const char16_t*) override { return 0; }
};

class BackupTest : public ::testing::Test {
 protected:
  // A null name backs up `dir` itself. Otherwise the entry gets the name in both widths; widening
  // char by char suits ASCII names only. The narrow length counts the terminating null, so "f"
  // passes 2.
  Common::Error BackUp(const char* name, std::uint32_t flags = 0,
                       BackupCallback* callback = nullptr) {
    const BackupParameters parameters{&stream, callback, flags};
    if (name == nullptr) return CommonBackupFile(dir, nullptr, parameters);
    const std::u16string wide(name, name + std::strlen(name));
    const the_identifier entry(wide.c_str(), name, std::strlen(name) + 1);
    return CommonBackupFile(dir, &entry, parameters);
  }

  // `dir` is built from this path, so `scratch` has to be declared before it.
  ScratchDir scratch;
  posix_dir dir{scratch.Path()};
  MemoryBackupStream stream;
};

TEST_F(BackupTest, RegularFile_ChunksInOrderWithTheirPayloads) {
  const std::string path = scratch.WriteFile("f", "content");
  ASSERT_TRUE(BackUp("f").IsSuccess());
  ASSERT_EQ(stream.Types(), (std::vector<int>{1, 4, 5, 6}));
  EXPECT_EQ(stream.chunks[0].bytes, Le32(0));
  EXPECT_EQ(stream.chunks[1].bytes, "content");
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  ASSERT_EQ(stream.chunks[2].bytes.size(), 16u);
  // Whole milliseconds, with the rest cut off: 5 s and 250999999 ns give 5000 + 250 = 5250.
  EXPECT_EQ(Le64At(stream.chunks[2].bytes, 0),
            static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1000 +
                static_cast<std::uint64_t>(status.st_mtim.tv_nsec) / 1000000);
  EXPECT_EQ(Le64At(stream.chunks[2].bytes, 8), 0u);
  EXPECT_EQ(stream.chunks[3].bytes, TypeRecord(20, 0, path));
}

TEST_F(BackupTest, DirectoryItself_NoContentAndNoTimes) {
  ASSERT_TRUE(BackUp(nullptr).IsSuccess());
  ASSERT_EQ(stream.Types(), (std::vector<int>{1, 6}));
  // A directory is marked with 0x10 in the first chunk, where a regular file has 0, and with kind
  // 128 in its type record.
  EXPECT_EQ(stream.chunks[0].bytes, Le32(0x10));
  EXPECT_EQ(stream.chunks[1].bytes, TypeRecord(20, 128, scratch.Path()));
}

TEST_F(BackupTest, SymbolicLink_RecordHoldsTheLinkText) {
  ASSERT_EQ(symlink("ab", (scratch / "l").c_str()), 0);
  ASSERT_TRUE(BackUp("l").IsSuccess());
  ASSERT_EQ(stream.Types(), (std::vector<int>{1, 5, 6}));
  // The record grows from 20 to 28 bytes: a two-byte length of 2, "ab" as UTF-16 in four bytes,
  // and two zero bytes. The explicit 8 is needed because the literal contains nulls.
  EXPECT_EQ(stream.chunks[2].bytes,
            TypeRecord(28, 5, scratch / "l") + std::string("\x02\x00\x61\x00\x62\x00\x00\x00", 8));
}

TEST_F(BackupTest, DeviceNode_RecordHoldsMajorAndMinor) {
  if (mknod((scratch / "d").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "no right to make device nodes";
  }
  ASSERT_TRUE(BackUp("d").IsSuccess());
  ASSERT_EQ(stream.Types().back(), 6);
  // Two four-byte numbers follow the 20 fixed bytes, which gives the size of 28.
  EXPECT_EQ(stream.chunks.back().bytes, TypeRecord(28, 1, scratch / "d") + Le32(1) + Le32(3));
}

TEST_F(BackupTest, Flags_SelectTheChunks) {
  const struct {
    std::uint32_t flags;
    std::vector<int> types;
  } cases[] = {
      {kBackupNoContent, {1, 5, 6}},
      {kBackupContentOnly, {4}},
      {kBackupContentOnly | kBackupNoContent, {}},
  };
  scratch.WriteFile("f", "x");
  for (const auto& c : cases) {
    // The stream goes on collecting across backups, so each case starts by emptying it.
    stream.chunks.clear();
    ASSERT_TRUE(BackUp("f", c.flags).IsSuccess());
    EXPECT_EQ(stream.Types(), c.types) << "flags " << c.flags;
  }
}

// 40960 bytes arrive as two pieces of 16384 and one of 8192. Each report is the total so far, not
// the size of the piece, and the content still forms one chunk.
TEST_F(BackupTest, Progress_ReportsRunningTotalsPerPiece) {
  scratch.WriteFile("f", std::string(16384 * 2 + 8192, 'z'));
  CountingCallback callback;
  ASSERT_TRUE(BackUp("f", 0, &callback).IsSuccess());
  EXPECT_EQ(callback.reports, (std::vector<std::uint64_t>{16384, 32768, 40960}));
  EXPECT_EQ(stream.chunks[1].bytes.size(), 40960u);
}

TEST_F(BackupTest, Failures_AreWrappedWithPathAndName) {
  scratch.WriteFile("f", "x");
  CountingCallback cancelling;
  cancelling.cancelled = true;
  Common::Error cancelled = BackUp("f", 0, &cancelling);
  EXPECT_EQ(cancelled.GetCode(), Code(FileErrorCode::BackupFailed));
  EXPECT_EQ(cancelled.GetSubError().GetCode(), Code(FileErrorCode::Cancelled));
  EXPECT_STREQ(cancelled.GetFieldNames(), "path,name,$module");
  EXPECT_EQ(std::u16string(cancelled.GetWideTextField("name")), u"f");
  // The content chunk was already begun when the cancellation took effect, so it is there but
  // empty, and no later chunk follows.
  EXPECT_EQ(stream.Types(), (std::vector<int>{1, 4}));
  EXPECT_TRUE(stream.chunks[1].bytes.empty());

  stream.chunks.clear();
  stream.failCreate = true;
  Common::Error refused = BackUp("f");
  EXPECT_EQ(refused.GetCode(), Code(FileErrorCode::BackupFailed));
  EXPECT_EQ(refused.GetSubError().GetCode(), Code(FileErrorCode::NoSpace));

  // A missing entry answers NotFound at the head of the error, not wrapped in BackupFailed.
  EXPECT_EQ(BackUp("missing").GetCode(), Code(FileErrorCode::NotFound));
}

TEST(BackupIteratorForm, MissingIteratorOrStream) {
  MemoryBackupStream stream;
  EXPECT_EQ(CommonBackupFile(nullptr, nullptr, {&stream, nullptr, 0}).GetCode(),
            Code(FileErrorCode::OpenFailed));
  ScratchDir scratch;
  posix_dir dir(scratch.Path());
  auto self = dir.GetSelfIterator(0);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(CommonBackupFile(nullptr, self.get(), {nullptr, nullptr, 0}).GetCode(),
            Code(FileErrorCode::WriteFailed));
}

}  // namespace
