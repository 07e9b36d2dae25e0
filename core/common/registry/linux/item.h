// The item layer of the registry: what lists, opens, creates and deletes the children of one
// place of the tree.
//
// Four kinds of item stand for the places: the fixed upper levels in memory (MemItem,
// RootItem), a mounted directory whose files are first-level keys (CommonDirItem), one key
// file (FileItem) and one element inside a key file (TagItem). Items carry no locks: every
// call on an item, its iterator or its properties is made under the mutex of the node that
// owns the item (core/common/registry/linux/node.h).
#pragma once

#include <cstdint>
#include <memory>

#include "core/common/error.h"
#include "core/common/non_copyable.h"
#include "core/common/string.h"

namespace Common::Registry::Detail {

struct MountPoint;

// The sort of a child: a key or a value.
enum Sort : std::uint32_t { KEY = 0, VALUE = 1 };

// Reports a sort that is neither; true when it is one of the two.
bool CheckSort(Sort sort, int line);

class ItemIterator;
class ItemProps;

class Item : private NonCopyable {
 public:
  virtual ~Item();
  // Null when the item cannot be listed.
  virtual std::unique_ptr<ItemIterator> CreateIterator() = 0;
  // Null for items without attributes and text.
  virtual std::unique_ptr<ItemProps> GetProps() = 0;
  // The item's entry is being deleted: nothing of it is to be written any more.
  virtual void MarkDeleted() = 0;
  virtual Error CreateSubitem(Sort sort, const String& name, std::unique_ptr<Item>& item) = 0;
};

// Stands on one child at a time; Next, GetName, GetSort, OpenItem and Delete may be called
// only while IsValid is true.
class ItemIterator : private NonCopyable {
 public:
  virtual ~ItemIterator();
  virtual void Next() = 0;
  virtual bool IsValid() = 0;
  virtual String GetName() = 0;
  virtual Sort GetSort() = 0;
  virtual Error OpenItem(std::unique_ptr<Item>& item) = 0;
  // Deletes the current child.
  virtual Error Delete() = 0;
};

// The attributes and the first text segment of an element.
class ItemProps : private NonCopyable {
 public:
  virtual ~ItemProps();
  virtual String GetAttribute(const String& name) = 0;
  virtual void SetAttribute(const String& name, const String& value) = 0;
  virtual String GetText() = 0;
  virtual void SetText(const String& text) = 0;
};

// Makes the item of a mounted directory.
class ItemFab {
 public:
  virtual ~ItemFab();
  virtual Error Create(const MountPoint& mount, std::unique_ptr<Item>& item) = 0;
};

}  // namespace Common::Registry::Detail
