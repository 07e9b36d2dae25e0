// Base class of types whose objects must not be copied or moved.
#pragma once

namespace Common {

class NonCopyable {
 public:
  NonCopyable(const NonCopyable&) = delete;
  NonCopyable& operator=(const NonCopyable&) = delete;

 protected:
  constexpr NonCopyable() noexcept = default;
  ~NonCopyable() = default;
};

}  // namespace Common
