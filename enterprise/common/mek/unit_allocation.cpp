// Storage of the model's small objects from per-thread caches: the cache and its rare steps.
#include "enterprise/common/mek/unit_allocation.h"

#include <new>

namespace Mek::Detail::UnitBlocks {

constinit thread_local ThreadCache t_cache{};

namespace {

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

}  // namespace

void* AllocateNewBlock(std::size_t size) {
  if (size > kMaxCachedBlockSize) return ::operator new(size);
  if (t_cache.state == CacheState::kUnused) Activate();
  const std::size_t index = ClassOf(size);
  return HandOut(::operator new(BlockSizeOf(index)), size, index);
}

void FreeUncachedBlock(void* block, std::size_t size) noexcept {
  if (size <= kMaxCachedBlockSize) Unpoison(block, BlockSizeOf(ClassOf(size)));
  ::operator delete(block);
}

}  // namespace Mek::Detail::UnitBlocks
