// Results of the comparisons of trait values within one outermost equality or order.
//
// Equality looks at the traits of two units both ways, after a positional try, and the order
// walks them more than once, so trait values nested in trait values would be compared again
// at every level: twice the work per level, exponential in the depth. The first comparison
// of two trait values on a thread opens a memo (a Scope) that every comparison nested in it
// shares, so each pair of trait values is compared once however often it is asked for.
// Units are keyed by address: during one comparison neither tree changes, and every unit
// implementation of the model and of the host hands out the same value object for a trait
// for as long as its unit lives.
//
// The memo belongs to one comparison and its steps alone. A comparison that starts while
// another runs (one that a foreign unit's accessor makes, or a trait set's insertion) is
// not such a step: its units may be short-lived, and the block cache hands their addresses
// to the next units at once, so entries of one such comparison would answer for the units
// of the next. Every public comparison therefore begins with a Fresh, and only the steps of
// a walk, which call the internal functions, share the memo of the walk.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

#include "core/common/non_copyable.h"
#include "enterprise/common/mek/view.h"

namespace Mek::Util::Detail {

class TraitValueMemo : Common::NonCopyable {
 public:
  class Scope;
  class Fresh;

  TraitValueMemo() = default;

  // Equality is symmetric: (a, b) and (b, a) share their entry.
  std::optional<bool> FindEqual(const View::Unit& a, const View::Unit& b) const;
  void KeepEqual(const View::Unit& a, const View::Unit& b, bool equal);
  std::optional<std::int32_t> FindOrder(const View::Unit& left, const View::Unit& right) const;
  void KeepOrder(const View::Unit& left, const View::Unit& right, std::int32_t order);

 private:
  using Key = std::pair<const View::Unit*, const View::Unit*>;
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept;
  };

  std::unordered_map<Key, bool, KeyHash> equal_;
  std::unordered_map<Key, std::int32_t, KeyHash> order_;
};

// Opens a memo on this thread unless one is open; the outermost scope closes it.
class TraitValueMemo::Scope : Common::NonCopyable {
 public:
  Scope();
  ~Scope();
  TraitValueMemo& Get() const noexcept { return *memo_; }

 private:
  std::optional<TraitValueMemo> own_;
  TraitValueMemo* memo_;
};

// Hides the memo open on this thread, if any, while it lives, so that the comparison begun
// under it opens a memo of its own; the hidden one is open again afterwards.
class TraitValueMemo::Fresh : Common::NonCopyable {
 public:
  Fresh() noexcept;
  ~Fresh();

 private:
  TraitValueMemo* hidden_;
};

}  // namespace Mek::Util::Detail
