// The item layer of the registry: the interfaces' destructors and the check of sorts.
#define COMMON_SOURCE_NAME "core/common/registry/linux/reg_linux"
#define COMMON_SOURCE_TAG_BASE 0xBE17E3B0C0F40000ULL

#include "core/common/registry/linux/item.h"

#include "core/common/assert.h"

namespace Common::Registry::Detail {

Item::~Item() = default;
ItemIterator::~ItemIterator() = default;
ItemProps::~ItemProps() = default;
ItemFab::~ItemFab() = default;

bool CheckSort(Sort sort, int line) {
  if (sort == KEY || sort == VALUE) return true;
  AssertFailed("sort == KEY || sort == VALUE", COMMON_SOURCE_NAME, line);
  return false;
}

}  // namespace Common::Registry::Detail
