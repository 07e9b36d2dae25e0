// The in-memory unit: one value holder and a trait set in one object.
#pragma once

#include <utility>

#include "enterprise/common/mek/construction.h"
#include "enterprise/common/mek/traits_holder.h"
#include "enterprise/common/mek/unit_allocation.h"

namespace Mek {

// Holder is one of the value holders. The three Accepts hand the holder itself to the
// visit of its kind, so the unit's value and its interfaces are the same object. Members
// go in reverse: the traits are destroyed before the value.
template <typename Holder>
class Object final : public Construction::Unit, public Detail::CachedAllocation {
 public:
  template <typename... Args>
  explicit Object(Args&&... args) : value_(std::forward<Args>(args)...) {}

  void Accept(View::UnitReader& reader) const override { reader.Visit(value_); }
  const View::Traits& GetTraits() const override { return traits_; }
  void Accept(Modification::UnitWriter& writer) override { writer.Visit(value_); }
  void Accept(Construction::UnitBuilder& builder) override { builder.Visit(value_); }
  Construction::Traits& GetTraits() override { return traits_; }

  // Direct reads for the walks that recognise in-memory units.
  const Holder& GetHeldValue() const noexcept { return value_; }
  Holder& GetHeldValue() noexcept { return value_; }
  const TraitsHolder& GetHeldTraits() const noexcept { return traits_; }

 private:
  Holder value_;
  TraitsHolder traits_;
};

}  // namespace Mek
