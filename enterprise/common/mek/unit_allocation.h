// Storage of the model's small objects (units, properties, traits) from per-thread caches.
#pragma once

#include <cstddef>

// Defined when AddressSanitizer checks this build: the caches then poison what they keep.
#if defined(__SANITIZE_ADDRESS__)
#define MEK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEK_ADDRESS_SANITIZER 1
#endif
#endif

namespace Mek::Detail {

// Blocks up to this size are cached, in classes of 16 bytes.
inline constexpr std::size_t kMaxCachedBlockSize = 128;
// What one thread keeps at most per class before it returns blocks to the allocator.
inline constexpr std::size_t kCachedBytesPerClass = 256 * 1024;

// Unit trees are made and destroyed one object at a time, mostly as whole trees; a block
// freed goes to the freeing thread's cache and serves that thread's next object of its
// size. A thread's cache is given back when the thread ends. Under AddressSanitizer a
// cached block, and the end of a block past the object it holds, are poisoned, so that a
// stale pointer or an overrun is reported as in any other build.
void* AllocateUnitBlock(std::size_t size);
void FreeUnitBlock(void* block, std::size_t size) noexcept;

// A base that routes a class's objects through the caches; it adds no data.
class CachedAllocation {
 public:
  static void* operator new(std::size_t size) { return AllocateUnitBlock(size); }
  static void operator delete(void* block, std::size_t size) noexcept {
    FreeUnitBlock(block, size);
  }
};

}  // namespace Mek::Detail
