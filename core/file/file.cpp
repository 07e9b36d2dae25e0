// Defaults of the file interfaces, the exact reads and writes and TakeLastError.
#define COMMON_SOURCE_NAME "core/include/file/file"

#include "core/include/file/file.h"

#include "core/include/file/file_error.h"

// Keeps one last error per file object and builds the exact reads and writes, and the defaults for
// optional operations, on top of it. Errors stay until TakeLastError removes them.
file_object::~file_object() = default;

bool file_object::StoreIfClean(Common::Error error) noexcept {
  // The first error wins, so a follow-up failure cannot hide its cause.
  if (!HasFailed()) lastError_ = std::move(error);
  return false;
}

bool file_object::IOCTL(IoctlRequest&) {
  return StoreIfClean(MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION));
}

Common::Error TakeLastError(file_object& object) noexcept {
  return std::exchange(object.lastError_, Common::Error());
}

Common::Error TakeFailure(file_object& object, Common::LineTag tag, const char* file,
                          const char* function, std::uint32_t line) noexcept {
  Common::Error error = TakeLastError(object);
  // Guarantees a failure to callers that know something went wrong, even if the object recorded
  // nothing.
  if (error.IsSuccess()) {
    error = MakeFileError(FileErrorCode::ReadFailed, tag, file, function, line);
  }
  return error;
}

bool i_file::Read(void* buffer, std::uint64_t size) {
  std::uint64_t count = 0;
  Read(buffer, size, count);
  if (count == size) return !HasFailed();
  // Asking for 100 bytes and getting 60 ends here; EndOfData is stored only if the counted read
  // left no error of its own.
  return StoreIfClean(MakeFileError(FileErrorCode::EndOfData, ERROR_LOCATION_AT("Read", 27)));
}

bool o_file::Flush() { return !HasFailed(); }

bool o_file::Write(const void* data, std::uint64_t size) {
  std::uint64_t count = 0;
  Write(data, size, count);
  if (count == size) return !HasFailed();
  return StoreIfClean(MakeFileError(FileErrorCode::NoSpace, ERROR_LOCATION_AT("Write", 41)));
}

void raccess_file::Rewind() { Seek(0); }

std::uint64_t raccess_file::Size() {
  // The position must be taken before SeekEnd moves it, so that it can be restored afterwards.
  const std::uint64_t position = SeekCurrent(0);
  const std::uint64_t size = SeekEnd(0);
  Seek(position);
  return size;
}

bool raccess_file::Unlock(std::uint64_t, std::uint64_t) {
  return StoreIfClean(MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("Unlock", 79)));
}

bool ri_file::LockShared(std::uint64_t, std::uint64_t, bool) {
  return StoreIfClean(
      MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("LockShared", 94)));
}

bool ro_file::LockExclusive(std::uint64_t, std::uint64_t, bool) {
  return StoreIfClean(
      MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("LockExclusive", 105)));
}
