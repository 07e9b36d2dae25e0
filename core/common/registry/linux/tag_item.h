// The item of one element of a key file, a key or a value nested inside it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "core/common/registry/linux/item.h"
#include "core/common/registry/linux/key_file_merge.h"
#include "core/xml/xml_node.h"

namespace Common::Registry::Detail {

// What the items of one key file share.
struct KeyFileState {
  // Set by every change through the items, even one that leaves the content as it was.
  std::atomic<bool> modified{false};
  // The elements of the document that this view made or set an attribute or the text of,
  // whatever the data; the write-back writes their data over what another writer stored.
  // An element deleted since stays listed, but only an element made here, and so listed
  // too, can take its address. Under `documentMutex`.
  ElementSet setInMemory;
  // The items of one file belong to different nodes, whose mutexes do not exclude each
  // other, while a parent's listing reads the attributes of the elements that its children
  // change. Held for one operation on the document at a time, never while taking another.
  std::mutex documentMutex;
};

// Children are the element's child elements: "value" ones are values, all others keys,
// named by their "name" attribute. New children are appended.
class TagItem final : public Item {
 public:
  TagItem(XmlNode* element, KeyFileState* state) : element_(element), state_(state) {}

  std::unique_ptr<ItemIterator> CreateIterator() override;
  std::unique_ptr<ItemProps> GetProps() override;
  void MarkDeleted() override {}
  // A key deeper than the readers accept could never be read back: 0xBE0060.
  Error CreateSubitem(Sort sort, const String& name, std::unique_ptr<Item>& item) override;

 private:
  XmlNode* element_;
  KeyFileState* state_;
};

}  // namespace Common::Registry::Detail
