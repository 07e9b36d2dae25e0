// The items of the fixed upper levels: listing the standard tree and reaching mount points.
#define COMMON_SOURCE_NAME "core/common/registry/linux/reg_linux"
#define COMMON_SOURCE_TAG_BASE 0xBE3E317E40000000ULL

#include "core/common/registry/linux/mem_item.h"

#include "core/common/assert.h"
#include "core/common/registry/linux/registry_error.h"
#include "core/include/common/registry/registry.h"

namespace Common::Registry::Detail {
namespace {

using Children = std::vector<std::unique_ptr<StandardTree>>;

class MemIteratorImpl final : public ItemIterator {
 public:
  MemIteratorImpl(const Children& children, CommonDirItemFab* fab)
      : children_(children), fab_(fab) {}

  void Next() override { ++position_; }
  bool IsValid() override { return position_ < children_.size(); }
  String GetName() override { return children_[position_]->name; }
  Sort GetSort() override { return KEY; }
  Error OpenItem(std::unique_ptr<Item>& item) override {
    const StandardTree& child = *children_[position_];
    if (child.IsLeaf()) return fab_->Create(std::get<MountPoint>(child.content), item);
    item = std::make_unique<MemItem>(&child, fab_);
    return Error();
  }
  Error Delete() override {
    return MakeRegistryError(kRegistryNotPossibleHere, ERROR_LOCATION_AT("Delete", __LINE__));
  }

 private:
  const Children& children_;
  CommonDirItemFab* fab_;
  std::size_t position_ = 0;
};

}  // namespace

std::unique_ptr<ItemIterator> MemItem::CreateIterator() {
  if (!COMMON_ASSERT(!node_->IsLeaf())) return nullptr;
  return std::make_unique<MemIteratorImpl>(std::get<Children>(node_->content), fab_);
}

Error MemItem::CreateSubitem(Sort, const String&, std::unique_ptr<Item>&) {
  return MakeRegistryError(kRegistryNotPossibleHere, ERROR_LOCATION_AT("CreateSubitem", __LINE__));
}

RootItem::RootItem(std::unique_ptr<StandardTree> tree, std::unique_ptr<CommonDirItemFab> fab)
    : RootItemParts{std::move(tree), std::move(fab)}, MemItem(ownedTree.get(), ownedFab.get()) {}

}  // namespace Common::Registry::Detail
