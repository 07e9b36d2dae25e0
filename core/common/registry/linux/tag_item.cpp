// The item of one element of a key file: its child elements, attributes and text.
#define COMMON_SOURCE_NAME "core/common/registry/linux/reg_linux"
#define COMMON_SOURCE_TAG_BASE 0xBE7A6173C1D80000ULL

#include "core/common/registry/linux/tag_item.h"

#include "core/common/registry/linux/key_file_layout.h"
#include "core/common/registry/linux/registry_error.h"
#include "core/common/string_utils.h"
#include "core/include/common/registry/registry.h"
#include "core/xml/xml_document.h"

namespace Common::Registry::Detail {
namespace {

// Attribute names of the document are narrow strings; each unit keeps its low byte, and the copy
// ends at the first zero unit.
std::string Narrow(const String& name) { return NarrowAsciiCopy(name.c_str()).get(); }

// Counts the element itself: one without a parent has depth 1, its children depth 2, and null
// gives 0. The caller holds the document mutex, as the walk reads the tree.
std::uint32_t DepthOf(const XmlNode* element) {
  std::uint32_t depth = 0;
  for (; element != nullptr; element = element->Parent) ++depth;
  return depth;
}

// Deleting entries of the element while an iterator over it is in use is not supported, but
// it must not fault: a position past the end answers as an entry that is gone.
class TagIteratorImpl final : public ItemIterator {
 public:
  TagIteratorImpl(XmlNode* element, KeyFileState* state) : element_(element), state_(state) {}

  // The position belongs to this iterator alone, so it needs no lock. It may run past the end,
  // since Current checks it against the child list at each use.
  void Next() override { ++position_; }
  bool IsValid() override {
    std::lock_guard lock(state_->documentMutex);
    return Current() != nullptr;
  }
  String GetName() override {
    std::lock_guard lock(state_->documentMutex);
    const XmlNode* child = Current();
    return child ? child->GetAttribute(kNameAttribute, String()) : String();
  }
  Sort GetSort() override {
    std::lock_guard lock(state_->documentMutex);
    const XmlNode* child = Current();
    // A position past the end answers KEY, so the result means something only while IsValid holds.
    return child && child->Name == kValueElement ? VALUE : KEY;
  }
  Error OpenItem(std::unique_ptr<Item>& item) override {
    std::lock_guard lock(state_->documentMutex);
    XmlNode* child = Current();
    if (child == nullptr) {
      return MakeRegistryError(kRegistryEntryGone, ERROR_LOCATION_AT("GetNode", __LINE__));
    }
    item = std::make_unique<TagItem>(child, state_);
    return Error();
  }
  Error Delete() override {
    std::lock_guard lock(state_->documentMutex);
    state_->modified = true;
    const XmlNode* child = Current();
    // Both a position past the end and an element that RemoveChild does not find end in the same
    // error; the null test comes first so that RemoveChild gets a real child.
    if (child == nullptr || element_->RemoveChild(child) == nullptr) {
      return MakeRegistryError(kRegistryElementNotRemoved, ERROR_LOCATION_AT("Delete", __LINE__));
    }
    return Error();
  }

 private:
  // Takes no lock itself: each caller already holds the document mutex, which is not recursive, so
  // locking here again would deadlock.
  XmlNode* Current() {
    return position_ < element_->Children.size() ? element_->Children[position_].get() : nullptr;
  }

  XmlNode* element_;
  KeyFileState* state_;
  std::size_t position_ = 0;
};

class TagPropsImpl final : public ItemProps {
 public:
  TagPropsImpl(XmlNode* element, KeyFileState* state) : element_(element), state_(state) {}

  String GetAttribute(const String& name) override {
    std::lock_guard lock(state_->documentMutex);
    return element_->GetAttribute(Narrow(name), String());
  }
  void SetAttribute(const String& name, const String& value) override {
    std::lock_guard lock(state_->documentMutex);
    element_->SetAttribute(Narrow(name), value);
    // Without this entry the write-back would not know that this element's data has to win over
    // what another writer stored.
    state_->setInMemory.insert(element_);
    state_->modified = true;
  }
  String GetText() override {
    std::lock_guard lock(state_->documentMutex);
    // Only the first text segment counts as the text. With the segments "a" and "b", SetText("c")
    // leaves "c" and "b", and this returns "c".
    return element_->Text.empty() ? String() : element_->Text.front();
  }
  void SetText(const String& text) override {
    std::lock_guard lock(state_->documentMutex);
    if (element_->Text.empty()) {
      element_->Text.push_back(text);
    } else {
      element_->Text.front() = text;
    }
    state_->setInMemory.insert(element_);
    state_->modified = true;
  }

 private:
  XmlNode* element_;
  KeyFileState* state_;
};

}  // namespace

std::unique_ptr<ItemIterator> TagItem::CreateIterator() {
  // The iterator gets the element and the state, not this item, so it may outlive the item but not
  // the document or the state.
  return std::make_unique<TagIteratorImpl>(element_, state_);
}

std::unique_ptr<ItemProps> TagItem::GetProps() {
  return std::make_unique<TagPropsImpl>(element_, state_);
}

Error TagItem::CreateSubitem(Sort sort, const String& name, std::unique_ptr<Item>& item) {
  CheckSort(sort, __LINE__);
  // Held to the end of the method, so that the depth check, the append and the bookkeeping are one
  // step for other users of the file.
  std::lock_guard lock(state_->documentMutex);
  // The child would sit one level deeper than this element, so an element already at the limit has
  // to refuse.
  if (DepthOf(element_) >= kMaxXmlDepth) {
    return MakeRegistryError(kRegistryNotPossibleHere,
                             ERROR_LOCATION_AT("CreateSubitem", __LINE__));
  }
  // Existing children are not searched for `name`; a caller that wants one child per name has to
  // look first.
  XmlNode* child = element_->AppendChild(sort == KEY ? kKeyElement : kValueElement);
  child->SetAttribute(kNameAttribute, name);
  state_->setInMemory.insert(child);
  state_->modified = true;
  item = std::make_unique<TagItem>(child, state_);
  return Error();
}

}  // namespace Common::Registry::Detail
