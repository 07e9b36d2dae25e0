// The nodes of a registry view: child cache, invalidation, and the lookups over items.
#define COMMON_SOURCE_NAME "core/common/registry/linux/reg_linux"
#define COMMON_SOURCE_TAG_BASE 0xBE40DE0000000000ULL

#include "core/common/registry/linux/node.h"

#include <mutex>
#include <optional>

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
  return UpperCased(a) == UpperCased(b);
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

Error GetEntryNode(const NodePtr& parent, ItemIterator& entry, NodePtr& child) {
  NodePtr reached;
  Error error = ObtainChildNode(parent, entry, reached);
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

Error GetNode(NodeIterator& iterator, NodePtr& child) {
  const NodePtr& node = iterator.GetNode();
  Lock lock(node->GetMutex());
  if (node->GetItem() == nullptr) {
    return MakeRegistryError(kRegistryKeyGone, ERROR_LOCATION_AT("GetNode", __LINE__));
  }
  return GetEntryNode(node, iterator.Items(), child);
}

Error TryHoldChild(const NodePtr& node, Sort sort, const String& name, NodePtr& child,
                   bool& existed) {
  const String id = MakeChildId(sort, name);
  Lock lock(node->GetMutex());
  Item* item = node->GetItem();
  if (item == nullptr) {
    return MakeRegistryError(kRegistryKeyGone, ERROR_LOCATION_AT("TryHoldChild", __LINE__));
  }
  if (std::unique_ptr<ItemIterator> found = FindChild(*node, sort, name)) {
    Error error = ObtainChildNode(node, *found, child);
    if (!error.IsSuccess()) return error;
    existed = true;
    return Error();
  }
  if (item->CreateIterator() == nullptr) {
    return MakeRegistryError(kRegistryKeyGone, ERROR_LOCATION_AT("TryHoldChild", __LINE__));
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

std::unique_ptr<ItemIterator> FindChild(Node& node, Sort sort, const String& name) {
  Lock lock(node.GetMutex());
  Item* item = node.GetItem();
  if (item == nullptr) return nullptr;
  const String wanted = UpperCased(name);
  const auto matches = [&](ItemIterator& entry) {
    return entry.GetSort() == sort && UpperCased(entry.GetName()) == wanted;
  };
  // A key file's children change only under this mutex, but a directory may change between
  // the two walks; then the walk is made again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::unique_ptr<ItemIterator> entries = item->CreateIterator();
    if (entries == nullptr) return nullptr;
    std::optional<std::size_t> last;
    for (std::size_t position = 0; entries->IsValid(); entries->Next(), ++position) {
      if (matches(*entries)) last = position;
    }
    if (!last) return nullptr;
    // Item iterators cannot be copied: a second one goes to the last match.
    std::unique_ptr<ItemIterator> found = item->CreateIterator();
    for (std::size_t position = 0; found != nullptr && position < *last; ++position) {
      found->Next();
    }
    if (found != nullptr && found->IsValid() && matches(*found)) return found;
  }
  return nullptr;
}

NodePtr FindPath(const NodePtr& key, Sort sort, StringView path, String& name) {
  NodePtr current = key;
  for (;;) {
    const std::size_t separator = path.find(u'\\');
    name = String(path.substr(0, separator));
    if (!COMMON_ASSERT(!name.empty())) return nullptr;
    if (separator == StringView::npos) return current;
    // Values are never looked up below the first component.
    if (sort == VALUE) return nullptr;
    NodePtr child;
    {
      Lock lock(current->GetMutex());
      const std::unique_ptr<ItemIterator> entry = FindChild(*current, KEY, name);
      if (entry == nullptr || !GetEntryNode(current, *entry, child).IsSuccess()) {
        return nullptr;
      }
    }
    current = std::move(child);
    path.remove_prefix(separator + 1);
  }
}

Error OpenChild(const NodePtr& holder, Sort sort, const String& name, NodePtr& child, bool& found) {
  Lock lock(holder->GetMutex());
  const std::unique_ptr<ItemIterator> entry = FindChild(*holder, sort, name);
  found = entry != nullptr;
  if (!found) return Error();
  return GetEntryNode(holder, *entry, child);
}

Error DeleteEntry(Node& node, ItemIterator& entry) {
  Lock lock(node.GetMutex());
  const NodePtr child = node.GetChild(MakeChildId(entry.GetSort(), entry.GetName()));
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

Error DeleteChild(const NodePtr& holder, Sort sort, const String& name, bool& found) {
  Lock lock(holder->GetMutex());
  const std::unique_ptr<ItemIterator> entry = FindChild(*holder, sort, name);
  found = entry != nullptr;
  if (!found) return Error();
  return DeleteEntry(*holder, *entry);
}

}  // namespace Common::Registry::Detail
