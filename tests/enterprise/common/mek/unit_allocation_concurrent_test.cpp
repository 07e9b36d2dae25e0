// Tests of the block caches across threads: blocks freed elsewhere, caches of ended threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "enterprise/common/mek/unit_allocation.h"

namespace Mek::Detail {
namespace {

TEST(UnitAllocationAcrossThreads, BlocksFreedOnAnotherThreadAreGivenBackWhenItEnds) {
  std::vector<void*> blocks;
  for (int i = 0; i < 64; ++i) blocks.push_back(AllocateUnitBlock(64));
  std::thread other([&blocks] {
    void* own = AllocateUnitBlock(64);
    for (void* block : blocks) FreeUnitBlock(block, 64);
    FreeUnitBlock(own, 64);
    // Reused by this thread, from what the main thread allocated.
    void* reused = AllocateUnitBlock(64);
    FreeUnitBlock(reused, 64);
  });
  other.join();
  void* after = AllocateUnitBlock(64);
  FreeUnitBlock(after, 64);
}

}  // namespace
}  // namespace Mek::Detail
