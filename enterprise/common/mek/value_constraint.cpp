// Constraints that a MutableUnit applies to the unit it designates.
#include "enterprise/common/mek/value_constraint.h"

#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/mek/const_unit.h"
#include "enterprise/common/mek/utils.h"

namespace Mek::Detail {

// Adds the string as a trait to the designated unit. The handle's factory is checked before
// anything changes.
void CompositeConstraint<Common::String>::Apply(MutableUnit& handle) {
  const Construction::UnitFactory& factory = Util::CheckUnitFactory(handle.GetFactory());
  // A trait needs a unit to sit on, so an empty handle first gets a new composite; an existing
  // unit is kept, whatever its kind.
  if (!handle.Exists()) handle.Put(factory.CreateComposite());
  const UnitTraitRef trait = handle.Trait(GetTraitName());
  const Construction::UnitFactory& traitFactory = Util::CheckUnitFactory(trait.GetFactory());
  Util::AddTrait(trait.ResolveUnit(), trait.GetName(), traitFactory.CreateString(value_),
                 traitFactory);
}

}  // namespace Mek::Detail
