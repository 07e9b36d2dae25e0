// The program-wide operator new of allocation tests, counting the watched thread's calls.
#include "tests/enterprise/common/async/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool t_watching = false;
thread_local int t_allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (t_watching) ++t_allocations;
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (t_watching) ++t_allocations;
  return std::malloc(size ? size : 1);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace AsyncTest {

void StartCountingAllocations() {
  t_allocations = 0;
  t_watching = true;
}

int StopCountingAllocations() {
  t_watching = false;
  return t_allocations;
}

}  // namespace AsyncTest
