// Tests of the per-thread block caches behind units, properties and traits.
#include "enterprise/common/mek/unit_allocation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#ifdef MEK_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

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
    EXPECT_EQ(again, block) << size;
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

#ifdef MEK_ADDRESS_SANITIZER
// A cached block is poisoned whole; a block handed out is usable up to the object's size
// and poisoned past it, whether it is new or comes from the cache.
TEST(UnitAllocationUnderAddressSanitizer, OnlyTheBytesOfALiveObjectAreUsable) {
  for (std::size_t size = 1; size <= kMaxCachedBlockSize; ++size) {
    const std::size_t classSize = (size + 15) / 16 * 16;
    auto* block = static_cast<unsigned char*>(AllocateUnitBlock(size));
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(__asan_region_is_poisoned(block, size), nullptr) << size;
      if (size < classSize) {
        EXPECT_EQ(__asan_region_is_poisoned(block, classSize), block + size) << size;
      }
      FreeUnitBlock(block, size);
      EXPECT_EQ(__asan_region_is_poisoned(block, classSize), block) << size;
      EXPECT_TRUE(__asan_address_is_poisoned(block + classSize - 1)) << size;
      ASSERT_EQ(AllocateUnitBlock(size), block) << size;
    }
    FreeUnitBlock(block, size);
  }
}

TEST(UnitAllocationUnderAddressSanitizerDeathTest, StaleAndOverrunningAccessesAreReported) {
  auto* freed = static_cast<volatile unsigned char*>(AllocateUnitBlock(48));
  FreeUnitBlock(const_cast<unsigned char*>(freed), 48);
  EXPECT_DEATH(freed[40] = 1, "use-after-poison");

  auto* live = static_cast<volatile unsigned char*>(AllocateUnitBlock(20));
  EXPECT_DEATH(live[20] = 1, "use-after-poison");
  FreeUnitBlock(const_cast<unsigned char*>(live), 20);
  EXPECT_DEATH(FreeUnitBlock(const_cast<unsigned char*>(live), 20), "use-after-poison");
}
#endif

}  // namespace
}  // namespace Mek::Detail
