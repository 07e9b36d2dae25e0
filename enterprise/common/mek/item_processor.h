// The callback through which trait sets, composites and arrays hand out their items.
#pragma once

#include "core/common/non_copyable.h"

namespace Mek {

// Receives borrowed references to stored items, synchronously, in the container's order.
// Answering true stops the walk at this item; false lets it go on.
template <typename Item>
class ItemProcessor : Common::NonCopyable {
 public:
  virtual ~ItemProcessor() = default;
  virtual bool Process(Item& item) = 0;
};

// An item processor made of a callable, for the many one-off walks.
template <typename Item, typename Function>
class FunctionItemProcessor final : public ItemProcessor<Item> {
 public:
  explicit FunctionItemProcessor(Function& function) noexcept : function_(function) {}
  bool Process(Item& item) override { return function_(item); }

 private:
  Function& function_;
};

// Usage: auto processor = MakeItemProcessor<View::Unit const>(lambda);
template <typename Item, typename Function>
FunctionItemProcessor<Item, Function> MakeItemProcessor(Function& function) noexcept {
  return FunctionItemProcessor<Item, Function>(function);
}

}  // namespace Mek
