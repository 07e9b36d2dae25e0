// Views that show an existing unit through a filter on its traits, without copying it.
#pragma once

#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/view.h"

// The wrapped unit is borrowed and must outlive the view; its value, properties and items
// are seen unchanged. Views are used by one thread at a time, like the unit they wrap.
namespace Mek::View {

// A unit that answers with the wrapped unit's value and traits.
class DelegatingUnit : public Unit {
 public:
  explicit DelegatingUnit(const Unit& unit) noexcept : unit_(&unit) {}
  void Accept(UnitReader& reader) const override { unit_->Accept(reader); }
  const Traits& GetTraits() const override { return unit_->GetTraits(); }

 private:
  const Unit* unit_;
};

// The traits of a set whose name equals the filter are hidden (exclude) or the only ones
// shown (include); the order of the set is kept.
class SieveTraits final : public Traits {
 public:
  SieveTraits(const Traits& traits, const Name& filter, bool exclude)
      : traits_(&traits), filter_(filter), exclude_(exclude) {}
  void ForEach(ItemProcessor<const Trait>& processor) const override;
  void ForEachNamed(const Name& name, ItemProcessor<const Trait>& processor) const override;

 private:
  const Traits* traits_;
  Name filter_;
  bool exclude_;
};

class SieveTraitsUnit : public DelegatingUnit {
 public:
  // The unit's trait set is taken now; the name is copied.
  SieveTraitsUnit(const Unit& unit, const Name& filter, bool exclude)
      : DelegatingUnit(unit), sieve_(unit.GetTraits(), filter, exclude) {}
  const Traits& GetTraits() const override { return sieve_; }

 private:
  SieveTraits sieve_;
};

// The unit as if it carried no trait of that name; views stack to hide several names.
class ExcludeTraitUnit final : public SieveTraitsUnit {
 public:
  ExcludeTraitUnit(const Unit& unit, const Name& name) : SieveTraitsUnit(unit, name, true) {}
};

}  // namespace Mek::View
