// The items of the fixed upper levels of a registry view, and the root item that owns them.
#pragma once

#include <memory>

#include "core/common/registry/linux/dir_item.h"
#include "core/common/registry/linux/item.h"
#include "core/common/registry/linux/standard_tree.h"

namespace Common::Registry::Detail {

// A list node of the standard tree; its children are its list, every one a key. A mount
// point is opened through the fab. Nothing can be created or deleted here (0xBE0060).
class MemItem : public Item {
 public:
  MemItem(const StandardTree* node, CommonDirItemFab* fab) : node_(node), fab_(fab) {}

  std::unique_ptr<ItemIterator> CreateIterator() override;
  std::unique_ptr<ItemProps> GetProps() override { return nullptr; }
  void MarkDeleted() override {}
  Error CreateSubitem(Sort sort, const String& name, std::unique_ptr<Item>& item) override;

 private:
  const StandardTree* node_;
  CommonDirItemFab* fab_;
};

// What a root item owns; a base of its own, so that it is made before the MemItem over it.
struct RootItemParts {
  std::unique_ptr<StandardTree> ownedTree;
  std::unique_ptr<CommonDirItemFab> ownedFab;
};

// The item of the node "root": owns the standard tree and the fab, which every item below
// it uses.
class RootItem final : private RootItemParts, public MemItem {
 public:
  RootItem(std::unique_ptr<StandardTree> tree, std::unique_ptr<CommonDirItemFab> fab);
};

}  // namespace Common::Registry::Detail
