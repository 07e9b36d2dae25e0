// The nodes of a registry view: child cache, invalidation, and the lookups over items.
#define COMMON_SOURCE_NAME "core/common/registry/linux/reg_linux"
#define COMMON_SOURCE_TAG_BASE 0xBE40DE0000000000ULL

#include "core/common/registry/linux/node.h"

#include <mutex>

#include "core/common/assert.h"
#include "core/common/registry/linux/registry_error.h"
#include "core/common/string_utils.h"
#include "core/include/common/registry/registry.h"

namespace Common::Registry::Detail {

using Lock = std::lock_guard<Mutex>;

Node::Node(String name, std::shared_ptr<Node> parent, std::unique_ptr<Item> item)
    : name_(std::move(name)), parent_(std::move(parent)), item_(std::move(item)) {
  if (item_ == nullptr) AssertFailed("ItemPtr.get()", COMMON_SOURCE_NAME, __LINE__);
}

std::shared_ptr<Node> Node::GetChild(const String& id) {
  const auto found = children_.find(id);
  return found == children_.end() ? nullptr : found->second.lock();
}

void Node::AddChild(const String& id, const std::shared_ptr<Node>& child) {
  if (GetChild(id) != nullptr) {
    AssertFailed("!GetChild(id)", COMMON_SOURCE_NAME, __LINE__);
    return;
  }
  children_[id] = child;
}

std::shared_ptr<Node> Node::FindLiveChildIgnoringCase(const String& id) {
  for (const auto& [cachedId, weak] : children_) {
    const std::shared_ptr<Node> child = weak.lock();
    if (child == nullptr || !NamesEqualIgnoringCase(cachedId, id)) continue;
    Lock childLock(child->mutex_);
    if (child->item_ != nullptr) return child;
  }
  return nullptr;
}

void Node::Invalidate(Node& node) {
  Lock lock(node.mutex_);
  if (node.item_ == nullptr) return;
  for (const auto& [id, weak] : node.children_) {
    if (const std::shared_ptr<Node> child = weak.lock()) Invalidate(*child);
  }
  node.item_->MarkDeleted();
  node.item_.reset();
}

String MakeChildId(Sort sort, const String& name) {
  const bool key = CheckSort(sort, __LINE__) && sort == KEY;
  return (key ? u"k" : u"v") + name;
}

bool NamesEqualIgnoringCase(const String& a, const String& b) {
  String upperA = a;
  String upperB = b;
  ToUpperU16(upperA);
  ToUpperU16(upperB);
  return upperA == upperB;
}

std::unique_ptr<NodeIterator> NodeIterator::Make(const NodePtr& node) {
  if (node == nullptr) {
    AssertFailed("Parent", COMMON_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  Lock lock(node->GetMutex());
  if (node->GetItem() == nullptr) return nullptr;
  std::unique_ptr<ItemIterator> items = node->GetItem()->CreateIterator();
  if (items == nullptr) return nullptr;
  return std::unique_ptr<NodeIterator>(new NodeIterator(node, std::move(items)));
}

bool NodeIterator::IsValid() {
  Lock lock(node_->GetMutex());
  return node_->GetItem() != nullptr && items_->IsValid();
}

Sort NodeIterator::GetSort() {
  Lock lock(node_->GetMutex());
  return node_->GetItem() != nullptr ? items_->GetSort() : KEY;
}

void NodeIterator::Next() {
  Lock lock(node_->GetMutex());
  if (node_->GetItem() != nullptr) items_->Next();
}

String NodeIterator::GetName() {
  Lock lock(node_->GetMutex());
  return node_->GetItem() != nullptr ? items_->GetName() : String();
}

std::unique_ptr<LockedProps> LockedProps::Make(const NodePtr& node) {
  if (node == nullptr) {
    AssertFailed("parent", COMMON_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  Lock lock(node->GetMutex());
  if (node->GetItem() == nullptr) return nullptr;
  std::unique_ptr<ItemProps> props = node->GetItem()->GetProps();
  if (props == nullptr) return nullptr;
  return std::unique_ptr<LockedProps>(new LockedProps(node, std::move(props)));
}

LockedProps::LockedProps(NodePtr node, std::unique_ptr<ItemProps> props)
    : node_(std::move(node)), props_(std::move(props)) {
  node_->GetMutex().Lock();
}

LockedProps::~LockedProps() {
  props_.reset();
  node_->GetMutex().Unlock();
}

Error ObtainChildNode(const NodePtr& parent, ItemIterator& entry, NodePtr& child) {
  const String name = entry.GetName();
  const String id = MakeChildId(entry.GetSort(), name);
  if (NodePtr cached = parent->GetChild(id)) {
    child = std::move(cached);
    return Error();
  }
  std::unique_ptr<Item> item;
  Error error = entry.OpenItem(item);
  if (!error.IsSuccess()) return error;
  if (item == nullptr) {
    return MakeRegistryError(kRegistryEntryGone, ERROR_LOCATION_AT("GetNode", __LINE__));
  }
  auto opened = std::make_shared<Node>(name, parent, std::move(item));
  parent->AddChild(id, opened);
  child = std::move(opened);
  return Error();
}

Error GetNode(NodeIterator& iterator, NodePtr& child) {
  const NodePtr& node = iterator.GetNode();
  Lock lock(node->GetMutex());
  if (node->GetItem() == nullptr) {
    return MakeRegistryError(kRegistryKeyGone, ERROR_LOCATION_AT("GetNode", __LINE__));
  }
  NodePtr reached;
  Error error = ObtainChildNode(node, iterator.Items(), reached);
  if (!error.IsSuccess()) return error;
  {
    Lock childLock(reached->GetMutex());
    if (reached->GetItem() == nullptr) {
      return MakeRegistryError(kRegistryEntryGone, ERROR_LOCATION_AT("GetNode", __LINE__));
    }
  }
  child = std::move(reached);
  return Error();
}

Error TryHoldChild(const NodePtr& node, Sort sort, const String& name, NodePtr& child,
                   bool& existed) {
  const String id = MakeChildId(sort, name);
  Lock lock(node->GetMutex());
  Item* item = node->GetItem();
  std::unique_ptr<ItemIterator> items = item ? item->CreateIterator() : nullptr;
  if (items == nullptr) {
    return MakeRegistryError(kRegistryKeyGone, ERROR_LOCATION_AT("TryHoldChild", __LINE__));
  }
  for (; items->IsValid(); items->Next()) {
    if (!NamesEqualIgnoringCase(MakeChildId(items->GetSort(), items->GetName()), id)) continue;
    Error error = ObtainChildNode(node, *items, child);
    if (!error.IsSuccess()) return error;
    existed = true;
    return Error();
  }
  if (NodePtr made = node->FindLiveChildIgnoringCase(id)) {
    child = std::move(made);
    existed = true;
    return Error();
  }
  std::unique_ptr<Item> created;
  Error error = item->CreateSubitem(sort, name, created);
  if (!error.IsSuccess()) return error;
  auto made = std::make_shared<Node>(name, node, std::move(created));
  node->AddChild(id, made);
  child = std::move(made);
  existed = false;
  return Error();
}

std::unique_ptr<NodeIterator> FindPath(const NodePtr& key, Sort sort, StringView path) {
  NodePtr current = key;
  for (;;) {
    const std::size_t separator = path.find(u'\\');
    const String name(path.substr(0, separator));
    if (!COMMON_ASSERT(!name.empty())) return nullptr;
    const bool last = separator == StringView::npos;
    // Values are never looked up below the first component.
    if (!last && sort == VALUE) return nullptr;
    const Sort wanted = last ? sort : KEY;
    std::unique_ptr<NodeIterator> entries = NodeIterator::Make(current);
    if (entries == nullptr) return nullptr;
    for (; entries->IsValid(); entries->Next()) {
      if (entries->GetSort() == wanted && NamesEqualIgnoringCase(entries->GetName(), name)) break;
    }
    if (!entries->IsValid()) return nullptr;
    if (last) return entries;
    NodePtr child;
    if (!GetNode(*entries, child).IsSuccess()) return nullptr;
    current = std::move(child);
    path.remove_prefix(separator + 1);
  }
}

Error Delete(NodeIterator& iterator) {
  const NodePtr& node = iterator.GetNode();
  Lock lock(node->GetMutex());
  if (node->GetItem() == nullptr) {
    return MakeRegistryError(kRegistryKeyGone, ERROR_LOCATION_AT("Delete", __LINE__));
  }
  ItemIterator& entry = iterator.Items();
  const NodePtr child = node->GetChild(MakeChildId(entry.GetSort(), entry.GetName()));
  if (child != nullptr) {
    bool holdsItem;
    {
      Lock childLock(child->GetMutex());
      holdsItem = child->GetItem() != nullptr;
    }
    if (!holdsItem) {
      return MakeRegistryError(kRegistryKeyGone, ERROR_LOCATION_AT("Delete", __LINE__));
    }
    // Even when the deletion then fails, the handles below are invalid afterwards.
    Node::Invalidate(*child);
  }
  return entry.Delete();
}

}  // namespace Common::Registry::Detail
