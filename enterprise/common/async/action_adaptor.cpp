// Where the keep-alive records of started jobs are allocated.
#include "enterprise/common/async/action_adaptor.h"

#include <atomic>
#include <cstdlib>

namespace Async::Detail {
namespace {

constinit std::atomic<KeepAliveAllocateFunction> g_allocate{nullptr};

}  // namespace

void* AllocateKeepAlive(std::size_t size) {
  if (KeepAliveAllocateFunction allocate = g_allocate.load(std::memory_order_acquire)) {
    return allocate(size);
  }
  return ::operator new(size, std::nothrow);
}

void FreeKeepAlive(void* memory) noexcept { ::operator delete(memory); }

KeepAliveAllocateFunction SetKeepAliveAllocatorForTesting(KeepAliveAllocateFunction allocate) {
  return g_allocate.exchange(allocate);
}

}  // namespace Async::Detail
