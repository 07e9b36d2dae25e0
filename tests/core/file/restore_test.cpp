// Tests of the restore of one directory entry from backup chunks.
#include "core/file/restore.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/file/unix/posix_dir.h"
#include "core/include/file/file_error.h"
#include "tests/core/common/recording_assertions.h"
#include "tests/core/file/memory_backup_stream.h"
#include "tests/core/file/unix/scratch.h"

namespace {

using FileTest::MemoryBackupStream;
using FileTest::ScratchDir;

constexpr std::uint32_t Code(FileErrorCode code) { return ToCode(code); }

using FileTest::Le16;
using FileTest::Le32;
using FileTest::Le64;

std::string TypeRecord(std::uint32_t size, std::uint32_t kind, std::uint32_t mode,
                       std::uint32_t owner = getuid(), std::uint32_t group = getgid()) {
  return Le32(size) + Le32(kind) + Le32(owner) + Le32(group) + Le32(mode);
}

// One record of a Windows NT backup stream.
std::string WinntRecord(std::uint32_t id, std::uint64_t size, const std::string& rest,
                        std::uint32_t nameSize = 0) {
  return Le32(id) + Le32(0) + Le64(size) + Le32(nameSize) + rest;
}

std::string SparseRecord(std::uint64_t offset, const std::string& data) {
  return WinntRecord(9, 8 + data.size(), Le64(offset) + data);
}

struct stat StatOf(const std::string& path) {
  struct stat status {};
  status.st_mode = 0;
  lstat(path.c_str(), &status);
  return status;
}

bool Exists(const std::string& path) { return StatOf(path).st_mode != 0; }

// A directory that forwards to a POSIX one and refuses to set owners.
class OwnerRefusingDir final : public ro_dir {
 public:
  explicit OwnerRefusingDir(const std::string& path) : inner_(path) {}
  std::unique_ptr<ro_file> OpenWrite(const char16_t* name, std::uint32_t flags) override {
    return Forward(inner_.OpenWrite(name, flags));
  }
  bool Remove(const char16_t* name) override { return Forward(inner_.Remove(name)); }
  bool Rename(const char16_t* a, const char16_t* b) override {
    return Forward(inner_.Rename(a, b));
  }
  bool CreateDir(const char16_t* name, const AccessRights* rights) override {
    return Forward(inner_.CreateDir(name, rights));
  }
  bool RemoveDir(const char16_t* name) override { return Forward(inner_.RemoveDir(name)); }
  bool SetUnixOwner(const char16_t*, std::uint32_t, std::uint32_t) override {
    return Fail(MakeFileError(FileErrorCode::AccessDenied, ERROR_LOCATION));
  }

 protected:
  std::unique_ptr<ro_file> CreateForWriting(const char16_t* name, std::uint32_t flags,
                                            const AccessRights* rights) override {
    return Forward(std::unique_ptr<ro_file>(inner_.Create(name, flags, rights)));
  }
  std::unique_ptr<ro_dir> OpenDirForWriting(const char16_t*) override { return nullptr; }
  std::unique_ptr<ro_dir> OpenPathForWriting(const char16_t*&) override { return nullptr; }

 private:
  template <typename Result>
  Result Forward(Result result) {
    SetLastError(TakeLastError(inner_));
    return result;
  }

  posix_dir inner_;
};

class AnsweringCallback final : public BackupCallback {
 public:
  explicit AnsweringCallback(int answer) : answer_(answer) {}
  void ReportProgress(std::uint64_t) override {}
  bool IsCancelled() override { return false; }
  int Ask(const Common::Error& error, const char16_t* path) override {
    askedCode = error.GetCode();
    causeCode = error.GetSubError().GetCode();
    askedPath = path;
    return answer_;
  }
  std::uint32_t askedCode = 0;
  std::uint32_t causeCode = 0;
  std::u16string askedPath;

 private:
  int answer_;
};

class CancellingCallback final : public BackupCallback {
 public:
  explicit CancellingCallback(int checksLeft) : checksLeft_(checksLeft) {}
  void ReportProgress(std::uint64_t) override {}
  bool IsCancelled() override { return --checksLeft_ < 0; }
  int Ask(const Common::Error&, const char16_t*) override { return 0; }

 private:
  int checksLeft_;
};

class RestoreTest : public ::testing::Test {
 protected:
  void Add(ChunkType type, std::string bytes) { stream.chunks.push_back({type, std::move(bytes)}); }

  Common::Error Restore(ro_dir& target, BackupCallback* callback = nullptr,
                        std::uint32_t flags = 0) {
    RestoreHelpers::CommonRestoreChunkProcessor processor(target, u"e");
    return processor.DoRestore({&stream, callback, flags});
  }
  Common::Error Restore(std::uint32_t flags = 0) { return Restore(dir, nullptr, flags); }

  std::string Entry() const { return scratch / "e"; }

  ScratchDir scratch;
  posix_dir dir{scratch.Path()};
  MemoryBackupStream stream;
};

TEST_F(RestoreTest, NoChunks_EmptyOwnerOnlyFile) {
  ASSERT_TRUE(Restore().IsSuccess());
  const struct stat status = StatOf(Entry());
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_size, 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(RestoreTest, RegularFile_ContentTimesAndModeApplied) {
  scratch.WriteFile("e", "an older and longer content");
  Add(ChunkType::Attributes, Le32(0));
  Add(ChunkType::PlainData, "data");
  Add(ChunkType::Times, Le64(1234567000) + Le64(0));
  Add(ChunkType::EntryType, TypeRecord(20, 0, S_IFREG | 0640));
  Add(static_cast<ChunkType>(42), "unknown chunks are skipped");
  ASSERT_TRUE(Restore().IsSuccess());
  EXPECT_EQ(FileTest::ReadWholeFile(Entry()), "data");
  const struct stat status = StatOf(Entry());
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(status.st_mtim.tv_sec, 1234567);
}

TEST_F(RestoreTest, SkipTimesFlag_KeepsTheTimesOfCreation) {
  Add(ChunkType::Times, Le64(1000) + Le64(0));
  ASSERT_TRUE(Restore(kRestoreSkipTimes).IsSuccess());
  EXPECT_GT(StatOf(Entry()).st_mtim.tv_sec, 1000);
}

TEST_F(RestoreTest, WindowsStream_SparseRecordsLeaveHoles) {
  Add(ChunkType::WindowsStream, WinntRecord(4, 3, "skipped", 4) + SparseRecord(0, "ab") +
                                    SparseRecord(10, "c") + SparseRecord(20, ""));
  ASSERT_TRUE(Restore().IsSuccess());
  std::string expected(20, '\0');
  expected[0] = 'a';
  expected[1] = 'b';
  expected[10] = 'c';
  EXPECT_EQ(FileTest::ReadWholeFile(Entry()), expected);
}

TEST_F(RestoreTest, WindowsStream_DataRecordAndTrailingHole) {
  Add(ChunkType::WindowsStream, WinntRecord(1, 3, "xyz") + SparseRecord(9, ""));
  ASSERT_TRUE(Restore().IsSuccess());
  EXPECT_EQ(FileTest::ReadWholeFile(Entry()), std::string("xyz") + std::string(6, '\0'));
}

TEST_F(RestoreTest, BadInput_FailsAndLeavesNoEntry) {
  const std::string link = Le16(2) + std::string("a\0b\0\0\0", 6);
  const struct {
    const char* what;
    ChunkType type;
    std::string bytes;
    std::uint32_t code;
  } cases[] = {
      {"two data records", ChunkType::WindowsStream,
       WinntRecord(1, 1, "a") + WinntRecord(1, 1, "b"), Code(FileErrorCode::BadData)},
      {"sparse block moving back", ChunkType::WindowsStream,
       SparseRecord(10, "a") + SparseRecord(5, "b"), Code(FileErrorCode::BadData)},
      {"sparse block without offset", ChunkType::WindowsStream, WinntRecord(9, 7, "1234567"),
       Code(FileErrorCode::BadData)},
      {"length beyond file positions", ChunkType::WindowsStream,
       SparseRecord(0x7FFFFFFFFFFFFFF0, "") + WinntRecord(9, 0x20 + 8, Le64(0x7FFFFFFFFFFFFFF0)),
       Code(FileErrorCode::BadData)},
      {"stream header cut short", ChunkType::WindowsStream, "0123456789",
       Code(FileErrorCode::EndOfData)},
      {"stream data cut short", ChunkType::WindowsStream, WinntRecord(1, 100, "a"),
       Code(FileErrorCode::EndOfData)},
      {"record cut short", ChunkType::EntryType, "0123456789", Code(FileErrorCode::EndOfData)},
      {"device without numbers", ChunkType::EntryType, TypeRecord(20, 1, 0),
       Code(FileErrorCode::BadData)},
      {"device with short numbers", ChunkType::EntryType, TypeRecord(24, 2, 0) + Le32(1),
       Code(FileErrorCode::BadData)},
      {"link without text", ChunkType::EntryType, TypeRecord(20, 5, 0),
       Code(FileErrorCode::BadData)},
      {"link text beyond the record", ChunkType::EntryType,
       TypeRecord(26, 5, 0) + Le16(9) + std::string("a\0b\0", 4), Code(FileErrorCode::BadData)},
      {"huge record", ChunkType::EntryType, TypeRecord(0xFFFFFFFF, 5, 0) + link,
       Code(FileErrorCode::BadData)},
      {"reserved chunk first", ChunkType::Reserved, "", Code(FileErrorCode::NotSupported)},
      {"attributes cut short", ChunkType::Attributes, "12", Code(FileErrorCode::EndOfData)},
  };
  for (const auto& c : cases) {
    stream.Reset();
    Add(c.type, c.bytes);
    EXPECT_EQ(Restore().GetCode(), c.code) << c.what;
    EXPECT_FALSE(Exists(Entry())) << c.what;
  }
}

TEST_F(RestoreTest, Cancelled_BeforeAChunkOrWithinTheContent) {
  Add(ChunkType::PlainData, "data");
  for (int checks : {0, 1, 2}) {
    CancellingCallback callback(checks);
    EXPECT_EQ(Restore(dir, &callback).GetCode(), Code(FileErrorCode::Cancelled)) << checks;
    EXPECT_FALSE(Exists(Entry())) << checks;
    stream.Reset();
    Add(ChunkType::PlainData, "data");
  }
}

TEST_F(RestoreTest, FailedStreamRead_IsTheFailureNotTheEnd) {
  Add(ChunkType::PlainData, "abc");
  stream.failNextAt = 1;
  EXPECT_EQ(Restore().GetCode(), Code(FileErrorCode::ReadFailed));
  EXPECT_FALSE(Exists(Entry()));
}

TEST_F(RestoreTest, FailedWrite_RemovesThePartialFile) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Add(ChunkType::PlainData, std::string(100, 'x'));
  const Common::Error error = Restore();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(error.GetCode(), Code(FileErrorCode::NoSpace));
  EXPECT_FALSE(Exists(Entry()));
}

TEST_F(RestoreTest, Directory_ContentIgnoredAndExistingDirectoryKept) {
  for (int round = 0; round < 2; ++round) {
    stream.Reset();
    Add(ChunkType::Attributes, Le32(0x10));
    Add(ChunkType::PlainData, "ignored");
    Add(ChunkType::EntryType, TypeRecord(20, 128, S_IFDIR | 0750));
    ASSERT_TRUE(Restore().IsSuccess()) << "round " << round;
    const struct stat status = StatOf(Entry());
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0750u);
  }
}

TEST_F(RestoreTest, OtherKinds_LinkAndFifo) {
  Add(ChunkType::EntryType,
      TypeRecord(28, 5, S_IFLNK | 0777) + Le16(2) + std::string("a\0b\0\0\0", 6));
  Add(ChunkType::PlainData, "ignored");
  ASSERT_TRUE(Restore().IsSuccess());
  char text[8] = {};
  EXPECT_EQ(readlink(Entry().c_str(), text, sizeof text), 2);
  EXPECT_STREQ(text, "ab");

  ASSERT_EQ(unlink(Entry().c_str()), 0);
  stream.Reset();
  Add(ChunkType::EntryType, TypeRecord(20, 3, S_IFIFO | 0644));
  ASSERT_TRUE(Restore().IsSuccess());
  const struct stat status = StatOf(Entry());
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST_F(RestoreTest, KindChangedByLaterChunk_Fails) {
  Add(ChunkType::Attributes, Le32(0x10));
  Add(ChunkType::EntryType, TypeRecord(20, 0, S_IFREG | 0644));
  EXPECT_EQ(Restore().GetCode(), Code(FileErrorCode::BadData));
  EXPECT_TRUE(Exists(Entry()));  // a directory that was made stays
}

TEST_F(RestoreTest, OwnerNotSet_TheAnswerDecidesWhetherTheOwnerOnlyEntryStays) {
  OwnerRefusingDir refusing(scratch.Path());
  const struct {
    int answer;  // -1: no callback
    bool kept;
  } cases[] = {{-1, true}, {0, false}, {1, false}, {2, true}, {7, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    stream.Reset();
    Add(ChunkType::PlainData, "data");
    Add(ChunkType::EntryType, TypeRecord(20, 0, S_IFREG | 0644));
    AnsweringCallback callback(c.answer);
    Common::Testing::RecordingAssertions assertions;
    const Common::Error error = Restore(refusing, c.answer < 0 ? nullptr : &callback);
    EXPECT_EQ(error.GetCode(), c.kept ? 0u : Code(FileErrorCode::AccessDenied));
    EXPECT_EQ(StatOf(Entry()).st_mode, c.kept ? S_IFREG | 0600u : 0u);
    EXPECT_EQ(FileTest::ReadWholeFile(Entry()), c.kept ? "data" : "");
    EXPECT_EQ(assertions.Has("false", "core/file/backup", 1184), c.answer == 1);
    if (c.answer >= 0) {
      EXPECT_EQ(callback.askedCode, Code(FileErrorCode::SecurityNotRestored));
      EXPECT_EQ(callback.causeCode, Code(FileErrorCode::AccessDenied));
      EXPECT_EQ(callback.askedPath, u"e");
    }
    unlink(Entry().c_str());
  }
}

}  // namespace
