// The nodes of a registry view and the lookups that key and value handles are built from.
//
// A node stands for one key or value that some handle has reached. It owns the item that
// knows its children, holds its parent alive, remembers which children are open, and carries
// the recursive mutex under which its item is used. Nodes exist only while something holds
// them, so a view is as large as its open handles and their ancestors. Locks are always taken
// from parent to child. Lookups compare names case-insensitively by walking the item's
// children; the cache of open children, keyed by the stored spelling, only makes sure that
// an entry open in a view has one node, and so one item.
#pragma once

#include <map>
#include <memory>

#include "core/common/error.h"
#include "core/common/registry/linux/item.h"
#include "core/common/string.h"
#include "core/common/unix/mutex.h"

namespace Common::Registry::Detail {

class Node : public std::enable_shared_from_this<Node> {
 public:
  // A node needs an item; its destruction destroys the item first, which may write a key
  // file back.
  Node(String name, std::shared_ptr<Node> parent, std::unique_ptr<Item> item);
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const String& GetName() const noexcept { return name_; }
  Mutex& GetMutex() noexcept { return mutex_; }

  // These four under the node's mutex. The item is null once the node was invalidated.
  Item* GetItem() noexcept { return item_.get(); }
  // The cached child, or null when it is not cached or gone.
  std::shared_ptr<Node> GetChild(const String& id);
  void AddChild(const String& id, const std::shared_ptr<Node>& child);
  // A cached child that still has its item and whose id equals `id` but for case.
  std::shared_ptr<Node> FindLiveChildIgnoringCase(const String& id);

  // Drops the items of the node and of its open descendants, children first, marking them
  // deleted so that nothing of them is written back.
  static void Invalidate(Node& node);

 private:
  String name_;
  std::shared_ptr<Node> parent_;
  std::map<String, std::weak_ptr<Node>> children_;
  Mutex mutex_;
  std::unique_ptr<Item> item_;
};

using NodePtr = std::shared_ptr<Node>;

// "k" + name for a key, "v" + name for a value.
String MakeChildId(Sort sort, const String& name);

// Upper-cases both and compares them unit by unit.
bool NamesEqualIgnoringCase(const String& a, const String& b);

// A node and an iterator over its item's children; each step takes the node's mutex, and a
// node that lost its item answers as an iterator at its end.
class NodeIterator {
 public:
  // Null when the node has no item or the item cannot be listed.
  static std::unique_ptr<NodeIterator> Make(const NodePtr& node);

  bool IsValid();
  Sort GetSort();
  void Next();
  String GetName();

  const NodePtr& GetNode() const noexcept { return node_; }
  ItemIterator& Items() noexcept { return *items_; }

 private:
  NodeIterator(NodePtr node, std::unique_ptr<ItemIterator> items)
      : node_(std::move(node)), items_(std::move(items)) {}

  NodePtr node_;
  std::unique_ptr<ItemIterator> items_;
};

// The properties of a node's item with the node's mutex held for the whole life.
class LockedProps {
 public:
  // Null when the node has no item or the item has no properties.
  static std::unique_ptr<LockedProps> Make(const NodePtr& node);
  ~LockedProps();
  LockedProps(const LockedProps&) = delete;
  LockedProps& operator=(const LockedProps&) = delete;

  ItemProps& Props() noexcept { return *props_; }

 private:
  LockedProps(NodePtr node, std::unique_ptr<ItemProps> props);

  NodePtr node_;
  std::unique_ptr<ItemProps> props_;
};

// The node of the entry the iterator stands on; the caller holds the parent's mutex.
Error ObtainChildNode(const NodePtr& parent, ItemIterator& entry, NodePtr& child);

// The node of the entry `entry` stands on, 0xBE0065 when it has no item; the caller holds
// the parent's mutex.
Error GetEntryNode(const NodePtr& parent, ItemIterator& entry, NodePtr& child);

// The node of the entry `iterator` stands on: 0xBE0064 when its node lost its item, 0xBE0065
// when the entry's node has none.
Error GetNode(NodeIterator& iterator, NodePtr& child);

// Finds the child of that sort and name or creates it; 0xBE0064 when the node lost its item.
// Of several children of one name the last counts, as in the write-back's merge. A child
// made in this view that its item does not list yet (a first-level key, whose file is
// written only when it goes) is found too, so that one entry never gets two items.
Error TryHoldChild(const NodePtr& node, Sort sort, const String& name, NodePtr& child,
                   bool& existed);

// Under the node's mutex, which the caller holds: an iterator standing on the last child of
// that sort whose name equals `name` but for case; null when there is none or the node lost
// its item. Found and used under one holding of the mutex, the entry cannot shift while a
// sibling goes.
std::unique_ptr<ItemIterator> FindChild(Node& node, Sort sort, const String& name);

// The path lookup of the handles: the key that holds the last component of `path`
// ('\'-separated; a value only as a single name), with that component in `name`; null when a
// key on the way is missing. The last component itself is found by OpenChild or DeleteChild
// under the holder's mutex, so that it cannot shift between being found and being used.
NodePtr FindPath(const NodePtr& key, Sort sort, StringView path, String& name);

// The node of the child of that sort and name of `holder`; `found` is false when there is
// none, 0xBE0065 when its node has no item.
Error OpenChild(const NodePtr& holder, Sort sort, const String& name, NodePtr& child, bool& found);

// Under the node's mutex, which the caller holds: invalidates the open subtree of the entry
// `entry` stands on and deletes the entry; 0xBE0064 when it was deleted already.
Error DeleteEntry(Node& node, ItemIterator& entry);

// Deletes the child of that sort and name of `holder`; `found` is false when there is none.
Error DeleteChild(const NodePtr& holder, Sort sort, const String& name, bool& found);

}  // namespace Common::Registry::Detail
