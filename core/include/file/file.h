// The file interface tree: every object's last error, control requests and the file kinds.
#pragma once

#include <cstdint>
#include <utility>

#include "core/common/error.h"
#include "core/common/non_copyable.h"

// The head of every control request: four ASCII characters, the first in the lowest byte,
// followed in the full record by the request's own fields.
struct IoctlRequest {
  std::uint64_t code;
};

constexpr std::uint64_t MakeIoctlCode(const char (&text)[5]) {
  return static_cast<std::uint64_t>(static_cast<unsigned char>(text[0])) |
         static_cast<std::uint64_t>(static_cast<unsigned char>(text[1])) << 8 |
         static_cast<std::uint64_t>(static_cast<unsigned char>(text[2])) << 16 |
         static_cast<std::uint64_t>(static_cast<unsigned char>(text[3])) << 24;
}

// Root of every file, directory and iterator: holds the object's last error. Operations
// answer false, null or a zero count or position and leave the reason here.
class file_object : private Common::NonCopyable {
 public:
  virtual ~file_object();

  // Default: "not supported", stored only while no failure is stored; false either way.
  virtual bool IOCTL(IoctlRequest& request);

  const Common::Error& GetLastError() const noexcept { return lastError_; }

 protected:
  file_object() = default;

  bool HasFailed() const noexcept { return !lastError_.IsSuccess(); }
  void SetLastError(Common::Error error) noexcept { lastError_ = std::move(error); }
  // Stores `error`, replacing any stored one; answers false for the caller.
  bool Fail(Common::Error error) noexcept {
    lastError_ = std::move(error);
    return false;
  }
  // Stores `error` unless a failure is stored already; answers false for the caller.
  bool StoreIfClean(Common::Error error) noexcept;

 private:
  friend Common::Error TakeLastError(file_object& object) noexcept;

  Common::Error lastError_;
};

// The object's last error; the object holds Common::Success afterwards.
Common::Error TakeLastError(file_object& object) noexcept;
// The same for an object known to have failed: one that stored no reason answers
// ReadFailed with the given location.
Common::Error TakeFailure(file_object& object, Common::LineTag tag, const char* file,
                          const char* function, std::uint32_t line) noexcept;

class i_file : public virtual file_object {
 public:
  // Reads up to `size` bytes; `count` is the number read, 0 at the end of the data. False
  // when the read failed or a stored failure blocked it.
  virtual bool Read(void* buffer, std::uint64_t size, std::uint64_t& count) = 0;

  // Reads exactly `size` bytes; fewer store EndOfData unless a failure is stored already.
  bool Read(void* buffer, std::uint64_t size);
};

class o_file : public virtual file_object {
 public:
  // Writes `size` bytes; `count` is the number written. False when the write failed or a
  // stored failure blocked it.
  virtual bool Write(const void* data, std::uint64_t size, std::uint64_t& count) = 0;
  // Default: nothing to flush.
  virtual bool Flush();

  // Writes exactly `size` bytes; fewer store NoSpace unless a failure is stored already.
  bool Write(const void* data, std::uint64_t size);
};

class sized_file : public virtual file_object {
 public:
  virtual void Rewind() = 0;
  virtual std::uint64_t Size() = 0;
};

// Seeks answer the new position, or 0 on failure, and are never blocked by a stored failure.
class raccess_file : public virtual sized_file {
 public:
  // Default: Seek(0).
  void Rewind() override;
  // Default: the end position, found by seeking there and back.
  std::uint64_t Size() override;

  virtual std::uint64_t Seek(std::uint64_t position) = 0;
  virtual std::uint64_t SeekCurrent(std::int64_t delta) = 0;
  virtual std::uint64_t SeekEnd(std::int64_t delta) = 0;
  // Default: not supported. A length of 0 means to the end of the file and beyond.
  virtual bool Unlock(std::uint64_t offset, std::uint64_t length);
};

class si_file : public i_file, public virtual sized_file {};

class ri_file : public si_file, public virtual raccess_file {
 public:
  // Default: not supported. `wait` blocks until the range is free.
  virtual bool LockShared(std::uint64_t offset, std::uint64_t length, bool wait);
};

class ro_file : public o_file, public virtual raccess_file {
 public:
  virtual bool Truncate(std::uint64_t size) = 0;
  // Default: not supported.
  virtual bool LockExclusive(std::uint64_t offset, std::uint64_t length, bool wait);
};

class rio_file : public ri_file, public ro_file {};
