// Growable byte buffer behind the small Buffer interface.
#pragma once

#include <cstddef>
#include <memory>

#include "core/common/non_copyable.h"

namespace Common {

class Buffer {
 public:
  virtual ~Buffer() = default;
  // Appends `length` bytes, zero bytes when `data` is null.
  virtual bool Append(const void* data, std::size_t length) = 0;
  // Overwrites bytes already appended; false when the range is not inside the buffer.
  virtual bool Write(std::size_t offset, const void* data, std::size_t length) = 0;
  virtual std::size_t GetLength() const = 0;
};

// Grows to the larger of the needed length and one and a half times its capacity; a
// failed allocation throws std::bad_alloc.
class DynamicBuffer final : public Buffer, NonCopyable {
 public:
  DynamicBuffer() = default;

  bool Append(const void* data, std::size_t length) override;
  bool Write(std::size_t offset, const void* data, std::size_t length) override;
  std::size_t GetLength() const override { return length_; }

  const unsigned char* GetData() const noexcept { return data_.get(); }
  // Hands the block over; the buffer is empty afterwards.
  std::unique_ptr<unsigned char[]> Release() noexcept;

 private:
  std::unique_ptr<unsigned char[]> data_;
  std::size_t length_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace Common
