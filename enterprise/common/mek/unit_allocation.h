// Storage of the model's small objects (units, properties, traits) from per-thread caches.
#pragma once

#include <cstddef>
#include <new>

// Defined when AddressSanitizer checks this build: the caches then poison what they keep.
#if defined(__SANITIZE_ADDRESS__)
#define MEK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEK_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef MEK_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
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
inline void* AllocateUnitBlock(std::size_t size);
inline void FreeUnitBlock(void* block, std::size_t size) noexcept;

// A base that routes a class's objects through the caches; it adds no data.
class CachedAllocation {
 public:
  static void* operator new(std::size_t size) { return AllocateUnitBlock(size); }
  static void operator delete(void* block, std::size_t size) noexcept {
    FreeUnitBlock(block, size);
  }
};

// ---- Details: the cache, whose common steps are inlined ---------------------------------

namespace UnitBlocks {

inline constexpr std::size_t kGranule = 16;
inline constexpr std::size_t kClassCount = kMaxCachedBlockSize / kGranule;

struct FreeBlock {
  FreeBlock* next;
};

struct ClassCache {
  FreeBlock* head;
  std::size_t count;
};

// Unused until the thread first allocates; closed once its blocks were given back at
// thread exit, after which frees (of later thread-local destructors) pass through.
enum class CacheState : unsigned char { kUnused, kActive, kClosed };

struct ThreadCache {
  ClassCache classes[kClassCount];
  CacheState state;
};

// Trivially destructible, so access needs no guard; a closer at thread exit empties it.
extern constinit thread_local ThreadCache t_cache;

constexpr std::size_t ClassOf(std::size_t size) noexcept { return (size - 1) / kGranule; }
constexpr std::size_t BlockSizeOf(std::size_t index) noexcept { return (index + 1) * kGranule; }
// The most blocks a class keeps. Object sizes are constants where objects are made and
// destroyed, so with the steps inlined neither this division nor the class costs a thing.
constexpr std::size_t BlockLimitOf(std::size_t index) noexcept {
  return kCachedBytesPerClass / BlockSizeOf(index);
}

// AddressSanitizer's marks on blocks that the caches keep; whatever they mark is unmarked
// again before a block goes back to the allocator.
#ifdef MEK_ADDRESS_SANITIZER
inline void Poison(void* from, std::size_t size) noexcept { ASAN_POISON_MEMORY_REGION(from, size); }
inline void Unpoison(void* from, std::size_t size) noexcept {
  ASAN_UNPOISON_MEMORY_REGION(from, size);
}
#else
inline void Poison(void*, std::size_t) noexcept {}
inline void Unpoison(void*, std::size_t) noexcept {}
#endif

// The block of class `index` handed out for an object of `size` bytes: the object's bytes
// usable, the rest of the block poisoned.
inline void* HandOut(void* block, std::size_t size, std::size_t index) noexcept {
  Unpoison(block, size);
  Poison(static_cast<unsigned char*>(block) + size, BlockSizeOf(index) - size);
  return block;
}

// The steps that are rarely taken: a new block when the class has none cached, and a free
// that the cache does not keep.
void* AllocateNewBlock(std::size_t size);
void FreeUncachedBlock(void* block, std::size_t size) noexcept;

}  // namespace UnitBlocks

inline void* AllocateUnitBlock(std::size_t size) {
  namespace Blocks = UnitBlocks;
  if (size <= kMaxCachedBlockSize) {
    const std::size_t index = Blocks::ClassOf(size);
    Blocks::ClassCache& cache = Blocks::t_cache.classes[index];
    if (Blocks::FreeBlock* block = cache.head) {
      Blocks::Unpoison(block, sizeof(Blocks::FreeBlock));
      cache.head = block->next;
      --cache.count;
      return Blocks::HandOut(block, size, index);
    }
  }
  return Blocks::AllocateNewBlock(size);
}

inline void FreeUnitBlock(void* block, std::size_t size) noexcept {
  namespace Blocks = UnitBlocks;
  if (size <= kMaxCachedBlockSize) {
    const std::size_t index = Blocks::ClassOf(size);
    Blocks::ClassCache& cache = Blocks::t_cache.classes[index];
    if (Blocks::t_cache.state == Blocks::CacheState::kActive &&
        cache.count < Blocks::BlockLimitOf(index)) {
      // The link goes into the object's own bytes, so a second free of the block writes
      // to poisoned memory and is reported; only an object smaller than the link needs
      // room made for it.
      if (size < sizeof(Blocks::FreeBlock)) Blocks::Unpoison(block, sizeof(Blocks::FreeBlock));
      cache.head = ::new (block) Blocks::FreeBlock{cache.head};
      ++cache.count;
      Blocks::Poison(block, Blocks::BlockSizeOf(index));
      return;
    }
  }
  Blocks::FreeUncachedBlock(block, size);
}

}  // namespace Mek::Detail
