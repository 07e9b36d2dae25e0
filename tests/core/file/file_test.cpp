// Tests of the file interface defaults, the exact forms and the last-error convention.
#include "core/include/file/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/include/file/file_error.h"

namespace {

// Drives one file in memory through the methods it inherits from the file interfaces. VectorFile
// supplies the counting Read and Write, the seeks and Truncate, so exact transfers, Rewind, Size,
// Flush, locks and control requests run the defaults. The tests centre on the sticky rule: the
// first failure is stored, later failures do not replace it, and reads stay refused until
// TakeLastError or TakeFailure removes it.
constexpr std::uint32_t kReadFailed = 0x40001;

// A file in memory that keeps every default of the interfaces and follows the sticky rule.
class VectorFile : public rio_file {
 public:
  explicit VectorFile(std::vector<char> data) : data_(std::move(data)) {}

  using i_file::Read;
  using o_file::Write;

  bool Read(void* buffer, std::uint64_t size, std::uint64_t& count) override {
    count = 0;
    // Comes before the armed failure is looked at, so a blocked read does not use that failure up.
    if (HasFailed()) return false;
    if (failNextRead_) {
      failNextRead_ = false;
      return Fail(MakeFileError(FileErrorCode::ReadFailed, ERROR_LOCATION));
    }
    // The inner minimum caps the position at the data size, which keeps the unsigned subtraction
    // from wrapping: 4 bytes with the position at 6 give 4 - 4 = 0.
    count = std::min<std::uint64_t>(size, data_.size() - std::min(position_, data_.size()));
    std::memcpy(buffer, data_.data() + position_, count);
    position_ += count;
    return true;
  }
  // Discards the bytes and only counts them. The room applies to each call and does not shrink:
  // with 3, a write of 3 is complete, and a later write of 4 is short while still answering true.
  bool Write(const void*, std::uint64_t size, std::uint64_t& count) override {
    count = 0;
    if (HasFailed()) return false;
    count = std::min<std::uint64_t>(size, writeRoom_);
    return true;
  }
  // The seeks do not look at the stored error, so the position moves even while reads are blocked.
  std::uint64_t Seek(std::uint64_t position) override { return position_ = position; }
  std::uint64_t SeekCurrent(std::int64_t delta) override { return position_ += delta; }
  std::uint64_t SeekEnd(std::int64_t delta) override { return position_ = data_.size() + delta; }
  bool Truncate(std::uint64_t) override { return !HasFailed(); }

  bool failNextRead_ = false;
  std::uint64_t writeRoom_ = 0;

 private:
  std::vector<char> data_;
  std::uint64_t position_ = 0;
};

TEST(FileObjectTest, FailedReadBlocksReadsUntilTakenWhileSeeksGoOn) {
  VectorFile file({'a', 'b', 'c', 'd'});
  char buffer[4] = {};
  std::uint64_t count = 9;
  file.failNextRead_ = true;
  EXPECT_FALSE(file.Read(buffer, 2, count));
  EXPECT_EQ(count, 0u);

  EXPECT_EQ(file.Seek(2), 2u);
  EXPECT_FALSE(file.Read(buffer, 2, count));
  EXPECT_EQ(count, 0u);
  // The lock is refused too, but its own "not supported" error must not replace the read failure
  // stored before.
  EXPECT_FALSE(file.LockShared(0, 1, false));
  EXPECT_EQ(file.GetLastError().GetCode(), kReadFailed);

  EXPECT_EQ(TakeLastError(file).GetCode(), kReadFailed);
  EXPECT_TRUE(file.GetLastError().IsSuccess());
  EXPECT_TRUE(file.Read(buffer, 2, count));
  EXPECT_EQ(count, 2u);
  // Seek(2) took effect while the file was blocked, so the first read after the release starts at
  // "c".
  EXPECT_EQ(std::string(buffer, 2), "cd");
}

TEST(FileObjectTest, TakeLastErrorOfCleanObjectIsSuccess) {
  VectorFile file({});
  EXPECT_TRUE(TakeLastError(file).IsSuccess());
  EXPECT_TRUE(TakeLastError(file).IsSuccess());
}

TEST(FileObjectTest, TakeFailureAnswersTheStoredFailureOrReadFailedAtTheGivenPlace) {
  VectorFile file({'a'});
  file.failNextRead_ = true;
  char buffer[1];
  std::uint64_t count = 0;
  file.Read(buffer, 1, count);
  // Comparing the node's address shows that the stored error itself is handed over, not a new one
  // with the same code.
  const Common::ErrorNode* stored = file.GetLastError().GetHead();
  EXPECT_EQ(TakeFailure(file, ERROR_LOCATION_AT("Fallback", 7)).GetHead(), stored);
  EXPECT_TRUE(file.GetLastError().IsSuccess());

  // A file that answered false without storing why.
  const Common::Error fallback = TakeFailure(file, ERROR_LOCATION_AT("Fallback", 7));
  EXPECT_EQ(fallback.GetCode(), kReadFailed);
  EXPECT_STREQ(fallback.GetHead()->function, "Fallback");
  EXPECT_EQ(fallback.GetHead()->line, 7u);
}

TEST(FileObjectTest, NotSupportedDefaultsStoreOnlyOnCleanObject) {
  struct Case {
    const char* name;
    bool (*call)(VectorFile&);
  };
  const Case cases[] = {
      {"IOCTL",
       [](VectorFile& f) {
         IoctlRequest request{MakeIoctlCode("XXXX")};
         return f.IOCTL(request);
       }},
      {"LockShared", [](VectorFile& f) { return f.LockShared(0, 0, true); }},
      {"LockExclusive", [](VectorFile& f) { return f.LockExclusive(0, 0, true); }},
      {"Unlock", [](VectorFile& f) { return f.Unlock(0, 0); }},
  };
  // Each default runs on two files: a clean one, which must store NotSupported, and one with a
  // stored read failure, which must keep it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectorFile clean({});
    EXPECT_FALSE(c.call(clean));
    EXPECT_EQ(clean.GetLastError().GetCode(), ToCode(FileErrorCode::NotSupported));
    EXPECT_EQ(clean.GetLastError().GetMessage(), GetFileErrorMessage(FileErrorCode::NotSupported));

    VectorFile failed({});
    failed.failNextRead_ = true;
    std::uint64_t count;
    // The null buffer is never touched, because the armed failure returns before the copy.
    failed.Read(nullptr, 1, count);
    EXPECT_FALSE(c.call(failed));
    EXPECT_EQ(failed.GetLastError().GetCode(), kReadFailed);
  }
}

TEST(FileObjectTest, IoctlCodeHasFirstCharacterInLowestByte) {
  // The bytes are G 0x47, U 0x55, F 0x46 and L 0x4C. With G lowest, the number reads 0x4C465547.
  EXPECT_EQ(MakeIoctlCode("GUFL"), 0x4C465547u);
}

TEST(FileObjectTest, ExactReadStoresEndOfDataOnlyOnCleanObject) {
  VectorFile file({'1', '2', '3', '4', '5'});
  char buffer[8];
  // Only 5 of the 8 bytes exist. The counting Read succeeds with a short count, and the exact form
  // turns that into EndOfData.
  EXPECT_FALSE(file.Read(buffer, 8));
  EXPECT_EQ(TakeLastError(file).GetCode(), ToCode(FileErrorCode::EndOfData));

  file.Rewind();
  EXPECT_TRUE(file.Read(buffer, 5));
  EXPECT_TRUE(file.GetLastError().IsSuccess());

  file.Rewind();
  file.failNextRead_ = true;
  // The counting Read has stored its own failure this time, so the exact form must not cover it
  // with EndOfData.
  EXPECT_FALSE(file.Read(buffer, 8));
  EXPECT_EQ(file.GetLastError().GetCode(), kReadFailed);
}

TEST(FileObjectTest, ExactWriteStoresNoSpaceWhenShort) {
  VectorFile file({});
  file.writeRoom_ = 3;
  EXPECT_TRUE(file.Write("abc", 3));
  EXPECT_FALSE(file.Write("abcd", 4));
  EXPECT_EQ(file.GetLastError().GetCode(), ToCode(FileErrorCode::NoSpace));
  // The NoSpace error is still stored at this point, and Flush answers false.
  EXPECT_TRUE(file.Flush() == false);
}

TEST(FileObjectTest, DefaultSizeKeepsThePosition) {
  VectorFile file({'a', 'b', 'c', 'd', 'e', 'f'});
  file.Seek(4);
  EXPECT_EQ(file.Size(), 6u);
  // A move by 0 reads the position without changing it, which shows that Size left it at 4.
  EXPECT_EQ(file.SeekCurrent(0), 4u);
}

}  // namespace
