// The in-memory composite value: properties unique by name, kept in name order.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "enterprise/common/mek/construction.h"
#include "enterprise/common/mek/name_text_order.h"
#include "enterprise/common/mek/property_holder.h"

namespace Mek {

// Properties are sorted by strcmp of their names, never by insertion; the names' hashes
// play no part. Lookups are binary searches.
class CompositeValueHolder final : public Construction::CompositeValue {
 public:
  // One property with the key of its name beside it, so that searches mostly stay in the
  // vector. The key's text is the property's own and lives as long as the property.
  struct Entry {
    Entry(const Detail::NameKey& key, std::unique_ptr<Construction::Property> held,
          const View::Unit* heldValue) noexcept
        : name(key), property(std::move(held)), value(heldValue) {}

    Detail::NameKey name;
    std::unique_ptr<Construction::Property> property;
    // The value unit of an in-memory property, which never replaces it; null for a
    // property of another implementation, whose value is asked for each time.
    const View::Unit* value;
  };
  using Entries = std::vector<Entry>;

  // The state of an enumeration over the live property list: Item is
  // `const View::Property` or `Construction::Property`.
  template <typename Item>
  struct IteratorState {
    std::uint64_t position = 0;
    std::conditional_t<std::is_const_v<Item>, const Entries*, Entries*> properties;
  };

  CompositeValueHolder() noexcept = default;

  void ForEach(ItemProcessor<const View::Property>& processor) const override;
  bool Find(const Name& name, ItemProcessor<const View::Property>& processor) const override;
  PropertyEnumerator<const View::Property> Enumerate() const override;

  void ForEach(ItemProcessor<Modification::Property>& processor) override;
  bool Find(const Name& name, ItemProcessor<Modification::Property>& processor) override;

  void ForEach(ItemProcessor<Construction::Property>& processor) override;
  bool Find(const Name& name, ItemProcessor<Construction::Property>& processor) override;
  // Adds the property or replaces the one of the same name; null raises 0xFA000B.
  void Set(std::unique_ptr<Construction::Property> property) override;
  void Remove(const Name& name) override;
  PropertyEnumerator<Construction::Property> Enumerate() override;

  // The properties in name order, for walks that go through two composites side by side.
  const Entries& GetEntries() const noexcept { return properties_; }
  // Room for `count` properties, for copies that know how many will come.
  void Reserve(std::size_t count) { properties_.reserve(count); }
  // Set for the copy of an in-memory property: `key` is the source entry's key, whose
  // prefix serves the copy's name of the same text. Copies made in the source's order are
  // appended without another comparison of texts.
  void SetCopy(const Detail::NameKey& key, std::unique_ptr<PropertyHolder> property);

 private:
  template <typename Item, typename Self>
  static void HandEach(Self& self, ItemProcessor<Item>& processor);
  template <typename Item, typename Self>
  static bool HandNamed(Self& self, const Name& name, ItemProcessor<Item>& processor);

  // The first entry whose name does not order before `name`.
  Entries::const_iterator LowerBound(const Detail::NameKey& name) const;
  // The entry of that name, or end.
  Entries::const_iterator Locate(const Detail::NameKey& name) const;

  Entries properties_;
  // The position after the last entry found. Walks that look names up in name order (the
  // pairwise walks of equality and order, copies, merges) then find each entry at once. Only
  // a guess, checked before use; atomic because lookups on one unit may run on several
  // threads.
  mutable std::atomic<std::size_t> next_{0};
};

// Inline: a copy of a composite calls it for every property.
inline void CompositeValueHolder::SetCopy(const Detail::NameKey& key,
                                          std::unique_ptr<PropertyHolder> property) {
  Detail::NameKey name = key;
  name.text = property->GetName().GetText();
  if (properties_.empty() || Detail::CompareNameKeys(properties_.back().name, name) < 0) {
    const View::Unit* value = &property->GetValue();
    properties_.emplace_back(name, std::move(property), value);
    return;
  }
  Set(std::move(property));
}

}  // namespace Mek
