// Storage of the model's small objects from per-thread caches.
#include "enterprise/common/mek/unit_allocation.h"

#include <new>

namespace Mek::Detail {
namespace {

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
    for (ClassCache& cache : t_cache.classes) {
      while (FreeBlock* block = cache.head) {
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

}  // namespace

void* AllocateUnitBlock(std::size_t size) {
  if (kUnitBlockCacheEnabled && size <= kMaxCachedBlockSize) {
    const std::size_t index = ClassOf(size);
    ClassCache& cache = t_cache.classes[index];
    if (FreeBlock* block = cache.head) {
      cache.head = block->next;
      --cache.count;
      return block;
    }
    if (t_cache.state == CacheState::kUnused) Activate();
    return ::operator new(BlockSizeOf(index));
  }
  return ::operator new(size);
}

void FreeUnitBlock(void* block, std::size_t size) noexcept {
  if (kUnitBlockCacheEnabled && size <= kMaxCachedBlockSize &&
      t_cache.state == CacheState::kActive) {
    const std::size_t index = ClassOf(size);
    ClassCache& cache = t_cache.classes[index];
    if (cache.count < kCachedBytesPerClass / BlockSizeOf(index)) {
      auto* entry = ::new (block) FreeBlock{cache.head};
      cache.head = entry;
      ++cache.count;
      return;
    }
  }
  ::operator delete(block);
}

}  // namespace Mek::Detail
