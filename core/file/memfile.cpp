// The memory file: reads, writes, seeks and truncation of a growable byte string.
#define COMMON_SOURCE_NAME "core/file/memfile"

#include "core/file/memfile.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <vector>

#include "core/include/file/file_error.h"

namespace {

class MemoryFileImpl final : public Common::MemoryFile {
 public:
  explicit MemoryFileImpl(std::uint64_t limit) noexcept : limit_(limit) {}

  using i_file::Read;
  using o_file::Write;

  bool Read(void* buffer, std::uint64_t size, std::uint64_t& count) override;
  bool Write(const void* data, std::uint64_t size, std::uint64_t& count) override;
  bool Truncate(std::uint64_t size) override;

  std::uint64_t Size() override { return content_.size(); }
  // Positions are not bounded: a read there finds nothing, a write there fills the gap.
  std::uint64_t Seek(std::uint64_t position) override {
    return Place(static_cast<std::int64_t>(position));
  }
  std::uint64_t SeekCurrent(std::int64_t delta) override { return Place(Offset(position_, delta)); }
  std::uint64_t SeekEnd(std::int64_t delta) override {
    return Place(Offset(static_cast<std::int64_t>(content_.size()), delta));
  }

  const unsigned char* GetData() override { return content_.empty() ? nullptr : content_.data(); }
  std::uint64_t GetDataSize() override { return content_.size(); }

 private:
  // Wraps instead of overflowing: callers may seek anywhere.
  static std::int64_t Offset(std::int64_t base, std::int64_t delta) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(base) +
                                     static_cast<std::uint64_t>(delta));
  }
  std::uint64_t Place(std::int64_t position) noexcept {
    position_ = position;
    return static_cast<std::uint64_t>(position);
  }

  const std::uint64_t limit_;
  std::vector<unsigned char> content_;
  std::int64_t position_ = 0;
};

bool MemoryFileImpl::Read(void* buffer, std::uint64_t size, std::uint64_t& count) {
  count = 0;
  if (HasFailed()) return false;
  if (size == 0 || position_ < 0 || static_cast<std::uint64_t>(position_) >= content_.size()) {
    return true;
  }
  const auto position = static_cast<std::size_t>(position_);
  count = std::min<std::uint64_t>(size, content_.size() - position);
  std::memcpy(buffer, content_.data() + position, count);
  position_ += static_cast<std::int64_t>(count);
  return true;
}

bool MemoryFileImpl::Write(const void* data, std::uint64_t size, std::uint64_t& count) {
  count = 0;
  if (HasFailed()) return false;
  // A negative position reads as a huge unsigned one and stops here too.
  const auto position = static_cast<std::uint64_t>(position_);
  if (size == 0 || position >= limit_) return true;
  const std::uint64_t n = std::min(size, limit_ - position);
  const auto* bytes = static_cast<const unsigned char*>(data);
  // The source may lie inside the content itself, which moves when it grows: remember it by
  // its offset and copy only after growing.
  const unsigned char* begin = content_.data();
  const bool inside = !content_.empty() && !std::less<>()(bytes, begin) &&
                      std::less<>()(bytes, begin + content_.size());
  const std::size_t sourceOffset = inside ? static_cast<std::size_t>(bytes - begin) : 0;
  try {
    // Zeros fill a gap before the position.
    if (content_.size() < position + n) content_.resize(position + n);
  } catch (const std::exception&) {  // bad_alloc, or length_error for a limit beyond memory
    return Fail(MakeFileError(FileErrorCode::OutOfMemory, ERROR_LOCATION_AT("Write", 99)));
  }
  std::memmove(content_.data() + position, inside ? content_.data() + sourceOffset : bytes, n);
  position_ += static_cast<std::int64_t>(n);
  count = n;
  return true;
}

bool MemoryFileImpl::Truncate(std::uint64_t size) {
  if (HasFailed()) return false;
  if (size == content_.size()) return true;
  if (size > limit_) {
    return Fail(MakeFileError(FileErrorCode::WriteFailed, ERROR_LOCATION_AT("Truncate", 110)));
  }
  try {
    content_.resize(size);
  } catch (const std::exception&) {
    return Fail(MakeFileError(FileErrorCode::OutOfMemory, ERROR_LOCATION_AT("Truncate", 122)));
  }
  return true;
}

}  // namespace

std::unique_ptr<Common::MemoryFile> CreateMemoryFile(std::uint64_t limit) {
  return std::make_unique<MemoryFileImpl>(limit);
}
