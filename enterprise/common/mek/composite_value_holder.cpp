// The in-memory composite value.
#define COMMON_SOURCE_NAME "enterprise/common/mek/composite_value_holder"

#include "enterprise/common/mek/composite_value_holder.h"

#include <algorithm>
#include <utility>

#include "enterprise/common/mek/holder_errors.h"
#include "enterprise/common/mek/in_memory_identity.h"
#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/name_text_order.h"
#include "enterprise/common/mek/property_holder.h"

namespace Mek {
namespace {

template <typename Item>
using State = CompositeValueHolder::IteratorState<Item>;

// The enumerator holds its state as void*, so these three functions must be instantiated with the
// same Item as the state they receive. This one does no bounds check: call it only while IsValidOf
// answers true.
template <typename Item>
Item& CurrentOf(void* state) {
  auto& at = *static_cast<State<Item>*>(state);
  return *(*at.properties)[at.position].property;
}

template <typename Item>
void NextOf(void* state) {
  auto& at = *static_cast<State<Item>*>(state);
  // A step at the end stays at the end, so the position never exceeds the size because of
  // stepping.
  if (at.position < at.properties->size()) ++at.position;
}

template <typename Item>
bool IsValidOf(const void* state) {
  const auto& at = *static_cast<const State<Item>*>(state);
  return at.position < at.properties->size();
}

const View::Unit* HeldValueOf(const Construction::Property& property) noexcept {
  const auto* held = Detail::AsInMemory<PropertyHolder>(property);
  return held ? &held->GetValue() : nullptr;
}

template <typename Item, typename Entries>
PropertyEnumerator<Item> MakeEnumerator(Entries& properties) {
  // The state owns only its position and borrows the vector, so the composite must outlive the
  // enumerator. Since the position is an index, growth of the vector does not break it, but
  // inserting or removing an earlier name shifts which property it designates.
  return {std::make_shared<State<Item>>(State<Item>{0, &properties}), &CurrentOf<Item>,
          &NextOf<Item>, &IsValidOf<Item>};
}

}  // namespace

CompositeValueHolder::Entries::const_iterator CompositeValueHolder::LowerBound(
    const Detail::NameKey& name) const {
  // Relies on the entries being sorted by the same comparison. Among a, c, e a search for d passes
  // a and c and gives index 2; a name after e gives end.
  return std::partition_point(properties_.begin(), properties_.end(), [&name](const Entry& entry) {
    return Detail::CompareNameKeys(entry.name, name) < 0;
  });
}

CompositeValueHolder::Entries::const_iterator CompositeValueHolder::Locate(
    const Detail::NameKey& name) const {
  // The hint may point past the end after a removal: test it before forming an iterator.
  const std::size_t guess = next_.load(std::memory_order_relaxed);
  auto at = properties_.end();
  if (guess < properties_.size()) at = properties_.begin() + static_cast<std::ptrdiff_t>(guess);
  // A wrong guess costs one comparison before the binary search.
  if (at == properties_.end() || Detail::CompareNameKeys(at->name, name) != 0) {
    at = LowerBound(name);
    // LowerBound may stop at a greater name, as it does at e for d, so equality still has to be
    // tested.
    if (at == properties_.end() || Detail::CompareNameKeys(at->name, name) != 0) {
      return properties_.end();
    }
  }
  // Finding index 2 stores 3, where a lookup of the following name succeeds at once. A failed
  // lookup leaves the guess as it was.
  next_.store(static_cast<std::size_t>(at - properties_.begin()) + 1, std::memory_order_relaxed);
  return at;
}

// Self is the const or the mutable holder and Item the requested view of a property, so one body
// serves the const, Modification and Construction overloads.
template <typename Item, typename Self>
void CompositeValueHolder::HandEach(Self& self, ItemProcessor<Item>& processor) {
  for (auto& entry : self.properties_) {
    if (processor.Process(*entry.property)) return;
  }
}

template <typename Item, typename Self>
bool CompositeValueHolder::HandNamed(Self& self, const Name& name, ItemProcessor<Item>& processor) {
  const auto at = self.Locate(Detail::NameKey(name.GetText()));
  if (at == self.properties_.end()) return false;
  // The processor's answer is ignored: there is one property per name, and the result only tells
  // that it was found.
  processor.Process(*at->property);
  return true;
}

void CompositeValueHolder::ForEach(ItemProcessor<const View::Property>& processor) const {
  HandEach(*this, processor);
}
bool CompositeValueHolder::Find(const Name& name,
                                ItemProcessor<const View::Property>& processor) const {
  return HandNamed(*this, name, processor);
}
PropertyEnumerator<const View::Property> CompositeValueHolder::Enumerate() const {
  return MakeEnumerator<const View::Property>(properties_);
}

void CompositeValueHolder::ForEach(ItemProcessor<Modification::Property>& processor) {
  HandEach(*this, processor);
}
bool CompositeValueHolder::Find(const Name& name,
                                ItemProcessor<Modification::Property>& processor) {
  return HandNamed(*this, name, processor);
}

void CompositeValueHolder::ForEach(ItemProcessor<Construction::Property>& processor) {
  HandEach(*this, processor);
}
bool CompositeValueHolder::Find(const Name& name,
                                ItemProcessor<Construction::Property>& processor) {
  return HandNamed(*this, name, processor);
}

void CompositeValueHolder::Set(std::unique_ptr<Construction::Property> property) {
  // Must come before the name is read through the pointer.
  if (!property) Detail::ThrowNullValueError(ERROR_LOCATION_AT("Set", 104));
  // The key and the value pointer are taken before the property is moved away. Both stay valid
  // afterwards, since moving the unique_ptr does not move the property itself.
  const Detail::NameKey name(property->GetName().GetText());
  const View::Unit* value = HeldValueOf(*property);
  // Composites mostly hold several properties: the first makes room for a few, which
  // saves the smallest steps of the vector's growth.
  if (properties_.capacity() == 0) properties_.reserve(8);
  // Properties mostly arrive in name order (copies and builders walk sorted sources).
  if (properties_.empty() || Detail::CompareNameKeys(properties_.back().name, name) < 0) {
    properties_.emplace_back(name, std::move(property), value);
    return;
  }
  // The last name does not order before the new one, so LowerBound finds a real entry and at can
  // be dereferenced. The subtraction turns its const_iterator into a mutable one.
  const auto at = properties_.begin() + (LowerBound(name) - properties_.begin());
  // The whole entry is replaced, key included, because the old key's text belongs to the property
  // that is destroyed here.
  if (Detail::CompareNameKeys(at->name, name) == 0) {
    *at = {name, std::move(property), value};
  } else {
    properties_.insert(at, {name, std::move(property), value});
  }
}

void CompositeValueHolder::Remove(const Name& name) {
  const auto at = Locate(Detail::NameKey(name.GetText()));
  // An absent name is ignored. Locate has just stored the position after the found entry, so
  // removing the last of three leaves the guess at 3 with a size of 2, which the next Locate
  // checks for.
  if (at != properties_.end()) properties_.erase(at);
}

PropertyEnumerator<Construction::Property> CompositeValueHolder::Enumerate() {
  return MakeEnumerator<Construction::Property>(properties_);
}

}  // namespace Mek
