// The item processor that keeps the first item it is handed.
#pragma once

#include "enterprise/common/mek/item_processor.h"

namespace Mek::Detail {

// Stops at the first item and keeps its address, for lookups through Find, At and the
// named trait walks.
template <typename Item>
class ItemResolver final : public ItemProcessor<Item> {
 public:
  bool Process(Item& item) override {
    item_ = &item;
    return true;
  }
  Item* Get() const noexcept { return item_; }

 private:
  Item* item_ = nullptr;
};

}  // namespace Mek::Detail
