// Storage of the model's small objects from per-thread caches.
#include "enterprise/common/mek/unit_allocation.h"

#include <new>

#ifdef MEK_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace Mek::Detail {
namespace {

// AddressSanitizer's marks on blocks that the caches keep; whatever they mark is unmarked
// again before a block goes back to the allocator.
#ifdef MEK_ADDRESS_SANITIZER
void Poison(void* from, std::size_t size) noexcept { ASAN_POISON_MEMORY_REGION(from, size); }
void Unpoison(void* from, std::size_t size) noexcept { ASAN_UNPOISON_MEMORY_REGION(from, size); }
#else
void Poison(void*, std::size_t) noexcept {}
void Unpoison(void*, std::size_t) noexcept {}
#endif

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClassCount = kMaxCachedBlockSize / kGranule;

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

// Trivially destructible, so access needs no guard; the closer below empties it.
constinit thread_local ThreadCache t_cache{};

constexpr std::size_t ClassOf(std::size_t size) { return (size - 1) / kGranule; }
constexpr std::size_t BlockSizeOf(std::size_t index) { return (index + 1) * kGranule; }

class CacheCloser {
 public:
  CacheCloser() = default;
  CacheCloser(const CacheCloser&) = delete;
  CacheCloser& operator=(const CacheCloser&) = delete;
  ~CacheCloser() {
    for (std::size_t index = 0; index < kClassCount; ++index) {
      ClassCache& cache = t_cache.classes[index];
      while (FreeBlock* block = cache.head) {
        Unpoison(block, BlockSizeOf(index));
        cache.head = block->next;
        ::operator delete(block);
      }
      cache.count = 0;
    }
    t_cache.state = CacheState::kClosed;
  }
};

void Activate() {
  // Constructed on the first pass of each thread, destroyed when that thread ends.
  thread_local CacheCloser closer;
  static_cast<void>(closer);
  t_cache.state = CacheState::kActive;
}

// The block of class `index` handed out for an object of `size` bytes: the object's bytes
// usable, the rest of the block poisoned.
void* HandOut(void* block, std::size_t size, std::size_t index) noexcept {
  Unpoison(block, size);
  Poison(static_cast<unsigned char*>(block) + size, BlockSizeOf(index) - size);
  return block;
}

}  // namespace

void* AllocateUnitBlock(std::size_t size) {
  if (size <= kMaxCachedBlockSize) {
    const std::size_t index = ClassOf(size);
    ClassCache& cache = t_cache.classes[index];
    if (FreeBlock* block = cache.head) {
      Unpoison(block, sizeof(FreeBlock));
      cache.head = block->next;
      --cache.count;
      return HandOut(block, size, index);
    }
    if (t_cache.state == CacheState::kUnused) Activate();
    return HandOut(::operator new(BlockSizeOf(index)), size, index);
  }
  return ::operator new(size);
}

void FreeUnitBlock(void* block, std::size_t size) noexcept {
  if (size <= kMaxCachedBlockSize) {
    const std::size_t index = ClassOf(size);
    ClassCache& cache = t_cache.classes[index];
    if (t_cache.state == CacheState::kActive &&
        cache.count < kCachedBytesPerClass / BlockSizeOf(index)) {
      // The link goes into the object's own bytes, so a second free of the block writes
      // to poisoned memory and is reported; only an object smaller than the link needs
      // room made for it.
      if (size < sizeof(FreeBlock)) Unpoison(block, sizeof(FreeBlock));
      cache.head = ::new (block) FreeBlock{cache.head};
      ++cache.count;
      Poison(block, BlockSizeOf(index));
      return;
    }
    Unpoison(block, BlockSizeOf(index));
  }
  ::operator delete(block);
}

}  // namespace Mek::Detail
