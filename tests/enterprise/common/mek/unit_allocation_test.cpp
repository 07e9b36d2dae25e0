// Tests of the per-thread block caches behind units, properties and traits.
#include "enterprise/common/mek/unit_allocation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace Mek::Detail {
namespace {

TEST(UnitAllocation, FreedBlockServesTheNextObjectOfItsSizeClass) {
  for (std::size_t size = 1; size <= kMaxCachedBlockSize; ++size) {
    // The largest size of the class, which the block must hold.
    const std::size_t classSize = (size + 15) / 16 * 16;
    void* block = AllocateUnitBlock(size);
    std::memset(block, 0xAB, size);
    FreeUnitBlock(block, size);
    void* again = AllocateUnitBlock(classSize);
    if (kUnitBlockCacheEnabled) {
      EXPECT_EQ(again, block) << size;
    }
    std::memset(again, 0xCD, classSize);
    void* other = AllocateUnitBlock(classSize + 16);
    EXPECT_NE(other, again);
    FreeUnitBlock(other, classSize + 16);
    FreeUnitBlock(again, classSize);
  }
}

TEST(UnitAllocation, LargeBlocksAndBlocksBeyondTheBoundAreUsable) {
  void* large = AllocateUnitBlock(kMaxCachedBlockSize + 8);
  std::memset(large, 0, kMaxCachedBlockSize + 8);
  FreeUnitBlock(large, kMaxCachedBlockSize + 8);

  std::vector<void*> blocks;
  for (std::size_t i = 0; i < kCachedBytesPerClass / 32 + 16; ++i) {
    blocks.push_back(AllocateUnitBlock(32));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks.back()) % alignof(std::max_align_t), 0U);
  }
  for (void* block : blocks) FreeUnitBlock(block, 32);
}

}  // namespace
}  // namespace Mek::Detail
