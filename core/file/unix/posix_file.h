// The POSIX file: a random-access input and output file over one descriptor.
#pragma once

#include <cstdint>

#include "core/common/error.h"
#include "core/include/file/file.h"

class posix_base_file : public rio_file {};

// Made by posix_dir::Open; owns the descriptor and closes it when destroyed. A stored
// failure blocks every operation but the seeks until it is taken.
class posix_file final : public posix_base_file {
 public:
  // With `manualLocking` false the opener holds a whole-file lock and the range locks do
  // nothing.
  posix_file(int fd, bool manualLocking) noexcept : fd_(fd), manualLocking_(manualLocking) {}
  ~posix_file() override;

  using i_file::Read;
  using o_file::Write;

  bool Read(void* buffer, std::uint64_t size, std::uint64_t& count) override;
  bool LockShared(std::uint64_t offset, std::uint64_t length, bool wait) override;
  // A disk that is full or a file that reached its size limit fails with NoSpace.
  bool Write(const void* data, std::uint64_t size, std::uint64_t& count) override;
  bool Flush() override;
  std::uint64_t Seek(std::uint64_t position) override;
  std::uint64_t SeekCurrent(std::int64_t delta) override;
  std::uint64_t SeekEnd(std::int64_t delta) override;
  bool Truncate(std::uint64_t size) override;
  bool IOCTL(IoctlRequest& request) override;
  bool LockExclusive(std::uint64_t offset, std::uint64_t length, bool wait) override;
  bool Unlock(std::uint64_t offset, std::uint64_t length) override;

  int GetDescriptor() const noexcept { return fd_; }

 private:
  bool SeekTo(std::int64_t offset, int whence, std::uint64_t& position);
  bool ApplyLock(bool lock, bool exclusive, bool wait, std::uint64_t offset, std::uint64_t length);
  bool FindSector(struct SectorRequest& request);

  int fd_;
  bool manualLocking_;
};

// Locks (shared or exclusive) or unlocks a byte range of `fd`; a length of 0 reaches to the
// end of the file and beyond. The empty error on success, else LockFailed with errno.
Common::Error DoLockFileHandle(bool lock, int fd, bool exclusive, bool wait, std::uint64_t offset,
                               std::uint64_t length) noexcept;
