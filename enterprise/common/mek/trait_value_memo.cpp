// Results of the comparisons of trait values within one outermost equality or order.
#include "enterprise/common/mek/trait_value_memo.h"

#include <functional>

namespace Mek::Util::Detail {
namespace {

// Points into the own_ of the outermost live Scope on this thread; null when no memo is open or a
// Fresh hides it.
thread_local TraitValueMemo* t_open = nullptr;

}  // namespace

TraitValueMemo::Scope::Scope() {
  if (t_open == nullptr) {
    own_.emplace();
    t_open = &*own_;
  }
  memo_ = t_open;
}

TraitValueMemo::Scope::~Scope() {
  // A nested scope has an empty own_ and must leave the pointer alone, or the rest of the outer
  // walk would lose its memo.
  if (own_) t_open = nullptr;
}

TraitValueMemo::Fresh::Fresh() noexcept : hidden_(t_open) { t_open = nullptr; }

TraitValueMemo::Fresh::~Fresh() { t_open = hidden_; }

std::size_t TraitValueMemo::KeyHash::operator()(const Key& key) const noexcept {
  const std::size_t first = std::hash<const void*>()(key.first);
  const std::size_t second = std::hash<const void*>()(key.second);
  // Mixing unevenly keeps (a, b) and (b, a) apart, as the order table needs; a plain xor would
  // give both the same hash.
  return first ^ (second + 0x9E3779B97F4A7C15ULL + (first << 6) + (first >> 2));
}

std::optional<bool> TraitValueMemo::FindEqual(const View::Unit& a, const View::Unit& b) const {
  // The lower address goes first; std::less orders unrelated pointers, which the built-in < does
  // not guarantee.
  const auto found = equal_.find(std::less<>()(&a, &b) ? Key(&a, &b) : Key(&b, &a));
  if (found == equal_.end()) return std::nullopt;
  return found->second;
}

void TraitValueMemo::KeepEqual(const View::Unit& a, const View::Unit& b, bool equal) {
  equal_.emplace(std::less<>()(&a, &b) ? Key(&a, &b) : Key(&b, &a), equal);
}

std::optional<std::int32_t> TraitValueMemo::FindOrder(const View::Unit& left,
                                                      const View::Unit& right) const {
  // The direction counts here: a result kept for (right, left) is not found.
  const auto found = order_.find(Key(&left, &right));
  if (found == order_.end()) return std::nullopt;
  return found->second;
}

void TraitValueMemo::KeepOrder(const View::Unit& left, const View::Unit& right,
                               std::int32_t order) {
  order_.emplace(Key(&left, &right), order);
}

}  // namespace Mek::Util::Detail
