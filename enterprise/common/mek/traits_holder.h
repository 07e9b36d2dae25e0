// The in-memory trait set, sorted by name and, within a name, by value.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "enterprise/common/mek/construction.h"

namespace Mek {

// Traits order by name (strcmp), then by value (Mek::Util::Less); a trait equivalent to
// one held, in name and value, is dropped. A set without traits holds only a null pointer.
class TraitsHolder final : public Construction::Traits {
 public:
  TraitsHolder() noexcept = default;

  void ForEach(ItemProcessor<const View::Trait>& processor) const override;
  void ForEachNamed(const Name& name, ItemProcessor<const View::Trait>& processor) const override;
  // A null trait raises 0xFA000B and leaves the set as it was.
  void Add(std::unique_ptr<View::Trait> trait) override;
  std::uint32_t Remove(const Name& name) override;

  bool IsEmpty() const noexcept { return !traits_ || traits_->empty(); }

  using List = std::vector<std::unique_ptr<View::Trait>>;
  // The traits in the set's order, or null before the first was added.
  const List* GetList() const noexcept { return traits_.get(); }

 private:
  std::unique_ptr<List> traits_;
};

}  // namespace Mek
