// Growable byte buffer.
#include "core/common/dynamic_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Common {

bool DynamicBuffer::Append(const void* data, std::size_t length) {
  if (length > SIZE_MAX - length_) throw std::bad_alloc();
  const std::size_t needed = length_ + length;
  if (needed > capacity_) {
    const std::size_t capacity = std::max(needed, capacity_ + capacity_ / 2);
    auto grown = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    if (length_ != 0) std::memcpy(grown.get(), data_.get(), length_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }
  if (length != 0) {
    if (data != nullptr) {
      std::memcpy(data_.get() + length_, data, length);
    } else {
      std::memset(data_.get() + length_, 0, length);
    }
  }
  length_ = needed;
  return true;
}

bool DynamicBuffer::Write(std::size_t offset, const void* data, std::size_t length) {
  if (offset > length_ || length > length_ - offset) return false;
  if (length != 0) std::memcpy(data_.get() + offset, data, length);
  return true;
}

std::unique_ptr<unsigned char[]> DynamicBuffer::Release() noexcept {
  length_ = 0;
  capacity_ = 0;
  return std::move(data_);
}

}  // namespace Common
