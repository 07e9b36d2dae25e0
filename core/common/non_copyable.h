// Base of interfaces and objects that are never copied or moved by value.
#pragma once

namespace Common {

// Derive from it (non-publicly) to delete copying and moving; interfaces declare their
// own virtual destructor, so this one stays protected and non-virtual.
class NonCopyable {
 public:
  NonCopyable(const NonCopyable&) = delete;
  NonCopyable& operator=(const NonCopyable&) = delete;

 protected:
  constexpr NonCopyable() noexcept = default;
  ~NonCopyable() = default;
};

}  // namespace Common
