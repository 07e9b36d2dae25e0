// The in-memory trait set.
#define COMMON_SOURCE_NAME "enterprise/common/mek/traits_holder"

#include "enterprise/common/mek/traits_holder.h"

#include <algorithm>
#include <utility>

#include "enterprise/common/mek/holder_errors.h"
#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/name_text_order.h"
#include "enterprise/common/mek/unit_compare.h"

namespace Mek {
namespace {

using TraitPtr = std::unique_ptr<View::Trait>;

// Negative when the trait's name sorts before the given one, zero when they are equal.
int CompareNames(const View::Trait& trait, const char* name) {
  return Detail::CompareNameTexts(trait.GetName().GetText(), name);
}

// The trait order: by name, then by value.
bool TraitLess(const View::Trait& a, const View::Trait& b) {
  // Values are compared only when the names tie, which spares walking two units for most pairs.
  const int names = CompareNames(a, b.GetName().GetText());
  if (names != 0) return names < 0;
  return Util::Less(a.GetValue(), b.GetValue());
}

// Finds the traits of one name as a half-open range by two binary searches, relying on the sort
// order. With names a, b, b, c, asking for b gives positions 1 to 3; an absent name gives an empty
// range.
template <typename List>
auto NameRange(List& list, const char* name) {
  const auto first = std::partition_point(list.begin(), list.end(), [name](const TraitPtr& held) {
    return CompareNames(*held, name) < 0;
  });
  // Starting at first matters: from there on the equal names form a prefix, which partition_point
  // requires.
  const auto last = std::partition_point(
      first, list.end(), [name](const TraitPtr& held) { return CompareNames(*held, name) == 0; });
  return std::pair(first, last);
}

}  // namespace

void TraitsHolder::ForEach(ItemProcessor<const View::Trait>& processor) const {
  if (!traits_) return;
  for (const TraitPtr& trait : *traits_) {
    if (processor.Process(*trait)) return;
  }
}

void TraitsHolder::ForEachNamed(const Name& name,
                                ItemProcessor<const View::Trait>& processor) const {
  if (!traits_) return;
  const auto [first, last] = NameRange(*traits_, name.GetText());
  for (auto at = first; at != last; ++at) {
    if (processor.Process(**at)) return;
  }
}

void TraitsHolder::Add(std::unique_ptr<View::Trait> trait) {
  if (!trait) Detail::ThrowNullValueError(ERROR_LOCATION_AT("Add", 109));
  if (!traits_) traits_ = std::make_unique<List>();
  List& list = *traits_;
  // Traits mostly arrive in order (copies walk a sorted set), so try the end first.
  auto at = list.end();
  if (!list.empty() && !TraitLess(*list.back(), *trait)) {
    // Finds the first held trait that does not order before the new one: adding b to a, c lands on
    // c, and adding an equivalent c lands there too and is dropped below.
    at = std::partition_point(list.begin(), list.end(),
                              [&trait](const TraitPtr& held) { return TraitLess(*held, *trait); });
  }
  // Equivalent: neither orders before the other. The dropped trait dies with `trait`.
  if (at != list.end() && !TraitLess(*trait, **at)) return;
  list.insert(at, std::move(trait));
}

std::uint32_t TraitsHolder::Remove(const Name& name) {
  if (!traits_) return 0;
  const auto [first, last] = NameRange(*traits_, name.GetText());
  // Counted before the erase, which invalidates both iterators.
  const auto removed = static_cast<std::uint32_t>(last - first);
  // The list object stays even when it becomes empty, so GetList then returns an empty list, not
  // null.
  traits_->erase(first, last);
  return removed;
}

}  // namespace Mek
