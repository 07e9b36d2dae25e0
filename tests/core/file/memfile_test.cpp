// Tests of the memory file: gaps, the size limit, truncation and the stored failures.
#include "core/file/memfile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::uint32_t kWriteFailed = 0x40003;
constexpr std::uint32_t kNoSpace = 0x40004;
constexpr std::uint32_t kNotSupported = 0x4000E;
constexpr std::uint64_t kLimit = 16;

std::string Content(Common::MemoryFile& file) {
  const unsigned char* data = file.GetData();
  return data ? std::string(reinterpret_cast<const char*>(data), file.GetDataSize()) : "";
}

std::string ReadFrom(Common::MemoryFile& file, std::uint64_t position, std::uint64_t size) {
  std::string buffer(size, '?');
  std::uint64_t count = 99;
  file.Seek(position);
  EXPECT_TRUE(file.Read(buffer.data(), size, count));
  buffer.resize(count);
  return buffer;
}

TEST(MemoryFileTest, WriteBeyondTheEndFillsTheGapWithZeros) {
  const auto file = CreateMemoryFile();
  EXPECT_EQ(file->GetData(), nullptr);
  EXPECT_EQ(file->Seek(5), 5u);
  std::uint64_t count = 0;
  ASSERT_TRUE(file->Write("abc", 3, count));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(file->SeekCurrent(0), 8u);
  EXPECT_EQ(file->Size(), 8u);
  EXPECT_EQ(Content(*file), std::string("\0\0\0\0\0abc", 8));
  file->Rewind();
  EXPECT_EQ(ReadFrom(*file, 0, 100), std::string("\0\0\0\0\0abc", 8));
  EXPECT_EQ(file->SeekCurrent(0), 8u);
  EXPECT_TRUE(TakeLastError(*file).IsSuccess());
}

TEST(MemoryFileTest, WritesOverwriteAndExtendReadsStopAtTheEnd) {
  const auto file = CreateMemoryFile();
  ASSERT_TRUE(file->Write("abcdef", 6));
  EXPECT_EQ(file->Seek(4), 4u);
  ASSERT_TRUE(file->Write("XYZ", 3));
  EXPECT_EQ(Content(*file), "abcdXYZ");
  EXPECT_EQ(file->SeekEnd(-2), 5u);
  EXPECT_EQ(ReadFrom(*file, 5, 10), "YZ");
  EXPECT_EQ(ReadFrom(*file, 7, 10), "");
  EXPECT_EQ(ReadFrom(*file, 2, 0), "");
  ASSERT_TRUE(file->Write("gh", 2));  // position 2 after the empty read
  EXPECT_EQ(Content(*file), "abghXYZ");
}

TEST(MemoryFileTest, WriteFromTheOwnContentCopiesWhatStoodThereBefore) {
  struct Case {
    std::uint64_t position;
    std::uint64_t sourceOffset;
    std::uint64_t size;
    std::string expected;
  };
  const Case cases[] = {
      {2, 0, 4, "ababcd"},                         // grows, so the content moves
      {6, 0, 4, std::string("abcd\0\0abcd", 10)},  // grows past a gap
      {1, 0, 3, "aabc"},                           // overlaps forwards in place
      {0, 1, 3, "bcdd"},                           // overlaps backwards in place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const auto file = CreateMemoryFile();
    ASSERT_TRUE(file->Write("abcd", 4));
    file->Seek(c.position);
    std::uint64_t count = 0;
    EXPECT_TRUE(file->Write(file->GetData() + c.sourceOffset, c.size, count));
    EXPECT_EQ(count, c.size);
    EXPECT_EQ(Content(*file), c.expected);
  }
}

TEST(MemoryFileTest, WriteIsCutAtTheLimitWithoutError) {
  const auto file = CreateMemoryFile(kLimit);
  file->Seek(kLimit - 4);
  std::uint64_t count = 0;
  EXPECT_TRUE(file->Write("0123456789", 10, count));
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(file->Size(), kLimit);
  EXPECT_EQ(ReadFrom(*file, kLimit - 4, 10), "0123");

  EXPECT_TRUE(file->Write("x", 1, count));
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(file->GetLastError().IsSuccess());
  EXPECT_EQ(file->Size(), kLimit);
  // The exact form reports the short write.
  EXPECT_FALSE(file->Write("x", 1));
  EXPECT_EQ(TakeLastError(*file).GetCode(), kNoSpace);
}

TEST(MemoryFileTest, TruncationCutsOrExtendsUpToTheLimit) {
  const auto file = CreateMemoryFile(kLimit);
  ASSERT_TRUE(file->Write("abcdef", 6));
  EXPECT_TRUE(file->Truncate(2));
  EXPECT_EQ(Content(*file), "ab");
  EXPECT_EQ(file->SeekCurrent(0), 6u);  // the position stays past the end
  EXPECT_TRUE(file->Truncate(4));
  EXPECT_EQ(Content(*file), std::string("ab\0\0", 4));
  EXPECT_TRUE(file->Truncate(kLimit));
  EXPECT_EQ(file->Size(), kLimit);
  EXPECT_TRUE(file->Truncate(0));
  EXPECT_EQ(file->GetData(), nullptr);
  EXPECT_TRUE(file->GetLastError().IsSuccess());
}

TEST(MemoryFileTest, TruncationPastTheLimitFailsAndBlocksUntilTaken) {
  const auto file = CreateMemoryFile(kLimit);
  ASSERT_TRUE(file->Write("abcd", 4));
  EXPECT_FALSE(file->Truncate(kLimit + 1));
  EXPECT_EQ(file->Size(), 4u);
  EXPECT_EQ(file->GetLastError().GetCode(), kWriteFailed);

  char buffer[4];
  std::uint64_t count = 9;
  EXPECT_EQ(file->Seek(0), 0u);  // seeks go on
  EXPECT_FALSE(file->Read(buffer, 4, count));
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(file->Write("x", 1, count));
  EXPECT_FALSE(file->Truncate(1));
  EXPECT_EQ(Content(*file), "abcd");

  EXPECT_EQ(TakeLastError(*file).GetCode(), kWriteFailed);
  EXPECT_EQ(ReadFrom(*file, 0, 4), "abcd");

  const auto usual = CreateMemoryFile();
  EXPECT_FALSE(usual->Truncate(0x40000001));
  EXPECT_EQ(TakeLastError(*usual).GetCode(), kWriteFailed);
}

TEST(MemoryFileTest, NegativePositionReadsAndWritesNothing) {
  const auto file = CreateMemoryFile();
  ASSERT_TRUE(file->Write("abcd", 4));
  EXPECT_EQ(static_cast<std::int64_t>(file->SeekCurrent(-10)), -6);
  char buffer[4];
  std::uint64_t count = 9;
  EXPECT_TRUE(file->Read(buffer, 4, count));
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(file->Write("x", 1, count));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(Content(*file), "abcd");
  EXPECT_TRUE(file->GetLastError().IsSuccess());
}

TEST(MemoryFileTest, LocksAndControlRequestsAreNotSupported) {
  const auto file = CreateMemoryFile();
  IoctlRequest request{MakeIoctlCode("GUFL")};
  EXPECT_FALSE(file->IOCTL(request));
  EXPECT_EQ(TakeLastError(*file).GetCode(), kNotSupported);
  EXPECT_FALSE(file->LockShared(0, 1, false));
  EXPECT_EQ(TakeLastError(*file).GetCode(), kNotSupported);
  EXPECT_FALSE(file->LockExclusive(0, 1, false));
  EXPECT_EQ(TakeLastError(*file).GetCode(), kNotSupported);
  EXPECT_FALSE(file->Unlock(0, 1));
  EXPECT_EQ(TakeLastError(*file).GetCode(), kNotSupported);
}

}  // namespace
