// The POSIX file: reads, writes, seeks, truncation, range locks and control requests.
#define COMMON_SOURCE_NAME "core/file/unix/posixsp"

#include "core/file/unix/posix_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "core/common/assert.h"
#include "core/file/unix/posix_error.h"
#include "core/include/file/file_error.h"
#include "core/include/file/file_requests.h"
#include "ext/include/tarnix_supp/tarnix_supp.h"

namespace {

// Linux moves at most this much per read or write call.
constexpr std::uint64_t kMaxTransfer = 0x7FFFF000;
// The unit in which FindSector answers, whatever the block size of the file system.
constexpr std::uint64_t kSectorSize = 512;

// Adds a transfer's result to `count`; a result beyond what was asked for is reported and
// ends the transfer with the asked-for part counted.
bool CountTransfer(ssize_t result, std::uint64_t asked, std::uint64_t& count, int line) {
  // Callers have dealt with negative results before, so the cast to unsigned keeps the value.
  if (static_cast<std::uint64_t>(result) <= asked) {
    count += static_cast<std::uint64_t>(result);
    return true;
  }
  Common::AssertFailed("rr <= Size", COMMON_SOURCE_NAME, line);
  // Counting only the asked-for part keeps `count` within the caller's buffer: with 100 bytes
  // asked for and 120 reported, it grows by 100.
  count += asked;
  return false;
}

timeval MillisecondsToTimeval(std::uint64_t milliseconds) {
  // The remainder below one second becomes microseconds: 1234567 ms gives 1234 s and 567000 us.
  timeval value{};
  value.tv_sec = static_cast<time_t>(milliseconds / 1000);
  value.tv_usec = static_cast<suseconds_t>(milliseconds % 1000 * 1000);
  return value;
}

}  // namespace

Common::Error DoLockFileHandle(bool lock, int fd, bool exclusive, bool wait, std::uint64_t offset,
                               std::uint64_t length) noexcept {
  struct flock record {};
  // Unlocking wins over `exclusive`, which matters only when a lock is taken.
  record.l_type = static_cast<short>(!lock ? F_UNLCK : exclusive ? F_WRLCK : F_RDLCK);
  record.l_whence = SEEK_SET;
  record.l_start = static_cast<off_t>(offset);
  record.l_len = static_cast<off_t>(length);
  record.l_pid = 0;
  // With `wait` the request is the blocking F_SETLKW; otherwise a conflicting lock makes it fail
  // at once. A refusal with EACCES still comes out as LockFailed, because the errno map leaves
  // that code alone.
  if (TarnixRangeLock(fd, wait ? F_SETLKW : F_SETLK, &record) == 0) return Common::Error();
  return MakePosixFileError(FileErrorCode::LockFailed, nullptr, nullptr,
                            ERROR_LOCATION_AT("DoLockFileHandle", 189));
}

posix_file::~posix_file() { TarnixClose(fd_); }

// Loops until `size` bytes have arrived or the file ends, so a short `count` with a true result
// means end of file. When a later chunk fails, `count` still tells how many bytes were read before
// it.
bool posix_file::Read(void* buffer, std::uint64_t size, std::uint64_t& count) {
  count = 0;
  if (HasFailed()) return false;
  auto* bytes = static_cast<char*>(buffer);
  while (count < size) {
    // A request of 0x80000000 bytes goes out as 0x7FFFF000 and then 0x1000 bytes, as long as the
    // calls deliver in full.
    const std::uint64_t chunk = std::min(size - count, kMaxTransfer);
    const ssize_t result = read(fd_, bytes + count, chunk);
    if (result < 0) {
      // A signal came before any byte was moved; `count` is unchanged, so the same chunk is asked
      // for again.
      if (errno == EINTR) continue;
      return Fail(MakePosixFileError(FileErrorCode::ReadFailed, nullptr, nullptr,
                                     ERROR_LOCATION_AT("Read", 330)));
    }
    if (result == 0) break;
    if (!CountTransfer(result, chunk, count, 336)) break;
  }
  return true;
}

bool posix_file::Write(const void* data, std::uint64_t size, std::uint64_t& count) {
  count = 0;
  if (HasFailed()) return false;
  const auto* bytes = static_cast<const char*>(data);
  while (count < size) {
    const std::uint64_t chunk = std::min(size - count, kMaxTransfer);
    const ssize_t result = write(fd_, bytes + count, chunk);
    if (result < 0) {
      if (errno == EINTR) continue;
      // EFBIG is not in the errno map and has to be recognised here to be reported as NoSpace;
      // ENOSPC would be mapped to it in any case.
      const bool full = errno == ENOSPC || errno == EFBIG;
      return Fail(MakePosixFileError(full ? FileErrorCode::NoSpace : FileErrorCode::WriteFailed,
                                     nullptr, nullptr, ERROR_LOCATION_AT("Write", 361)));
    }
    // Nothing written for a non-empty request: nothing more will go either.
    if (result == 0) break;
    if (!CountTransfer(result, chunk, count, 368)) break;
  }
  return true;
}

bool posix_file::Flush() {
  if (HasFailed()) return false;
  if (fsync(fd_) == 0) return true;
  return Fail(MakePosixFileError(FileErrorCode::WriteFailed, nullptr, nullptr,
                                 ERROR_LOCATION_AT("Flush", 380)));
}

// Leaves errno for the caller and stores no failure itself, since SeekEnd may still recover from
// one. `position` is written only on success.
bool posix_file::SeekTo(std::int64_t offset, int whence, std::uint64_t& position) {
  const off64_t result = lseek64(fd_, offset, whence);
  if (result < 0) return false;
  position = static_cast<std::uint64_t>(result);
  return true;
}

// Answers 0 on failure, which is also a valid position, so only the stored error tells the two
// apart. A position above the signed 64-bit range turns negative in the cast and is refused by the
// seek.
std::uint64_t posix_file::Seek(std::uint64_t position) {
  std::uint64_t result = 0;
  if (!SeekTo(static_cast<std::int64_t>(position), SEEK_SET, result)) {
    Fail(MakePosixFileError(FileErrorCode::SeekFailed, nullptr, nullptr,
                            ERROR_LOCATION_AT("Seek", 388)));
  }
  return result;
}

std::uint64_t posix_file::SeekCurrent(std::int64_t delta) {
  std::uint64_t result = 0;
  if (!SeekTo(delta, SEEK_CUR, result)) {
    Fail(MakePosixFileError(FileErrorCode::SeekFailed, nullptr, nullptr,
                            ERROR_LOCATION_AT("Seek", 388)));
  }
  return result;
}

std::uint64_t posix_file::SeekEnd(std::int64_t delta) {
  std::uint64_t result = 0;
  if (SeekTo(delta, SEEK_END, result)) return result;
  if (errno != EBADF) {
    Fail(MakePosixFileError(FileErrorCode::SeekFailed, nullptr, nullptr,
                            ERROR_LOCATION_AT("Seek", 388)));
    return 0;
  }
  // Some descriptors cannot seek from their end but know their size.
  struct stat64 status;
  // The end is worked out from the size and passed to Seek as an absolute position: a size of 1000
  // and a delta of -100 give 900. A failure of that second seek is stored by Seek.
  if (fstat64(fd_, &status) != 0) {
    Fail(MakePosixFileError(FileErrorCode::SeekFailed, nullptr, nullptr,
                            ERROR_LOCATION_AT("SeekEnd", 420)));
    return 0;
  }
  // Wrapping, like the seek from the end it stands in for, instead of a signed overflow.
  return Seek(static_cast<std::uint64_t>(status.st_size) + static_cast<std::uint64_t>(delta));
}

bool posix_file::Truncate(std::uint64_t size) {
  if (HasFailed()) return false;
  if (ftruncate64(fd_, static_cast<off64_t>(size)) == 0) return true;
  return Fail(MakePosixFileError(FileErrorCode::WriteFailed, nullptr, nullptr,
                                 ERROR_LOCATION_AT("Truncate", 429)));
}

// Common path of the three lock methods. Without manual locking it reports success and makes no
// system call. Since an earlier failure has already returned, storing the result cannot overwrite
// one, and the empty error of a success leaves the file usable.
bool posix_file::ApplyLock(bool lock, bool exclusive, bool wait, std::uint64_t offset,
                           std::uint64_t length) {
  if (HasFailed()) return false;
  if (!manualLocking_) return true;
  SetLastError(DoLockFileHandle(lock, fd_, exclusive, wait, offset, length));
  return !HasFailed();
}

bool posix_file::LockShared(std::uint64_t offset, std::uint64_t length, bool wait) {
  return ApplyLock(true, false, wait, offset, length);
}

bool posix_file::LockExclusive(std::uint64_t offset, std::uint64_t length, bool wait) {
  return ApplyLock(true, true, wait, offset, length);
}

bool posix_file::Unlock(std::uint64_t offset, std::uint64_t length) {
  return ApplyLock(false, false, false, offset, length);
}

// Translates the current file position into a sector of the underlying device and the number of
// sectors left in the same block. The position is only queried, not moved.
bool posix_file::FindSector(SectorRequest& request) {
  int blockSize = 0;
  if (ioctl(fd_, FIGETBSZ, &blockSize) != 0) {
    return Fail(MakePosixFileError(FileErrorCode::NotSupported, nullptr, nullptr,
                                   ERROR_LOCATION_AT("IOCTL", 526)));
  }
  const std::uint64_t sectorsPerBlock = static_cast<std::uint64_t>(blockSize) / kSectorSize;
  // A block size below 512 gives 0 sectors per block, which would divide by zero below; a negative
  // size is caught by the first test. This error carries no errno, as the call itself succeeded.
  if (blockSize <= 0 || sectorsPerBlock == 0) {
    return Fail(MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("IOCTL", 526)));
  }
  std::uint64_t position = 0;
  if (!SeekTo(0, SEEK_CUR, position)) {
    return Fail(MakePosixFileError(FileErrorCode::SeekFailed, nullptr, nullptr,
                                   ERROR_LOCATION_AT("IOCTL", 536)));
  }
  // With 4096-byte blocks there are 8 sectors per block, so position 10000 lies in sector 19,
  // which is block 2 with remainder 3. If that block is number 500 on the device, the answer is
  // sector 4003 with 5 sectors left.
  const std::uint64_t sector = position / kSectorSize;
  const std::uint64_t blockIndex = sector / sectorsPerBlock;
  const std::uint64_t remainder = sector % sectorsPerBlock;
  // The block map query takes and answers an int.
  if (blockIndex > static_cast<std::uint64_t>(INT_MAX)) {
    return Fail(MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("IOCTL", 546)));
  }
  int block = static_cast<int>(blockIndex);
  // The argument goes in as the block's index within the file and comes back as its number on the
  // device. Linux demands CAP_SYS_RAWIO for this; without it EPERM turns the error into
  // AccessDenied.
  if (ioctl(fd_, FIBMAP, &block) != 0) {
    return Fail(MakePosixFileError(FileErrorCode::NotSupported, nullptr, nullptr,
                                   ERROR_LOCATION_AT("IOCTL", 546)));
  }
  // Block 0 means that nothing is allocated at this place, as in a hole, and is answered with all
  // bits set. The cast through 32 unsigned bits keeps a large block number from being
  // sign-extended.
  request.sector = block == 0 ? ~std::uint64_t{0}
                              : static_cast<std::uint32_t>(block) * sectorsPerBlock + remainder;
  request.sectorCount = sectorsPerBlock - remainder;
  request.flags = 0;
  return true;
}

bool posix_file::IOCTL(IoctlRequest& request) {
  if (HasFailed()) return false;
  // The code decides which request type the object is cast to, so a request must carry the code of
  // its own class.
  switch (request.code) {
    case SectorRequest::kCode:
      return FindSector(static_cast<SectorRequest&>(request));
    case PassThroughIoctlRequest::kCode: {
      auto& passThrough = static_cast<PassThroughIoctlRequest&>(request);
      // True only says that the call was made; its outcome is in `result`. `errnoValue` is left as
      // it was when the result is 0.
      passThrough.result = ioctl(fd_, passThrough.request, passThrough.argument);
      if (passThrough.result != 0) passThrough.errnoValue = errno;
      return true;
    }
    case AppendModeRequest::kCode: {
      // F_SETFL replaces the whole set of status flags, so the present ones are read first and
      // kept.
      const int flags = fcntl(fd_, F_GETFL);
      if (flags != -1 && fcntl(fd_, F_SETFL, flags | O_APPEND) != -1) return true;
      // Taken before the error is built, whose allocation may change errno.
      const int failure = errno;
      Common::Error error(ToCode(FileErrorCode::WriteFailed), ERROR_LOCATION_AT("IOCTL", 454));
      Common::AddPosixErrorAt(error, failure, ERROR_LOCATION_AT("IOCTL", 454));
      return Fail(std::move(error));
    }
    case InodeFlagsRequest::kGetCode: {
      auto& flags = static_cast<InodeFlagsRequest&>(request);
      int value = 0;
      if (ioctl(fd_, FS_IOC_GETFLAGS, &value) != 0) {
        return Fail(MakePosixFileError(FileErrorCode::WriteFailed, nullptr, nullptr,
                                       ERROR_LOCATION_AT("IOCTL", 472)));
      }
      flags.flags = static_cast<std::uint32_t>(value);
      return true;
    }
    case InodeFlagsRequest::kSetCode: {
      // Replaces the inode's flags as a set; to change a single one, fetch them with the get
      // request first.
      int value = static_cast<int>(static_cast<InodeFlagsRequest&>(request).flags);
      if (ioctl(fd_, FS_IOC_SETFLAGS, &value) == 0) return true;
      return Fail(MakePosixFileError(FileErrorCode::WriteFailed, nullptr, nullptr,
                                     ERROR_LOCATION_AT("IOCTL", 482)));
    }
    case FileTimesRequest::kCode: {
      const auto& times = static_cast<FileTimesRequest&>(request);
      // futimes expects the access time first and the modification time second.
      const timeval values[2] = {MillisecondsToTimeval(times.accessTime),
                                 MillisecondsToTimeval(times.modificationTime)};
      if (futimes(fd_, values) == 0) return true;
      return Fail(MakePosixFileError(FileErrorCode::WriteFailed, nullptr, nullptr,
                                     ERROR_LOCATION_AT("IOCTL", 447)));
    }
    case DeallocateRangeRequest::kCode: {
      const auto& range = static_cast<DeallocateRangeRequest&>(request);
      int result;
      do {
        // Linux accepts hole punching only together with FALLOC_FL_KEEP_SIZE; the file keeps its
        // length and the range reads as zeros afterwards. A file system that cannot do it answers
        // EOPNOTSUPP, which is reported as NotSupported.
        result =
            fallocate64(fd_, FALLOC_FL_KEEP_SIZE | FALLOC_FL_PUNCH_HOLE,
                        static_cast<off64_t>(range.offset), static_cast<off64_t>(range.length));
      } while (result != 0 && errno == EINTR);
      if (result == 0) return true;
      return Fail(MakePosixFileError(FileErrorCode::WriteFailed, nullptr, nullptr,
                                     ERROR_LOCATION_AT("IOCTL", 491)));
    }
    default:
      return file_object::IOCTL(request);
  }
}
