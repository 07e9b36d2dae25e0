// The chained builder through which records, option types and store requests become units.
#define COMMON_SOURCE_NAME "enterprise/common/mek/fluent_unit_builder"

#include "enterprise/common/mek/fluent_unit_builder.h"

#include <utility>

#include "enterprise/common/mek/hierarchy_walk.h"
#include "enterprise/common/mek/nesting_limit.h"
#include "enterprise/common/mek/unit_constructing_walker.h"

namespace Mek::Util {

// Passes the calls of a chain on to one accumulator, which all copies of a builder share, so the
// state of the tree under construction lives there and not in the builder. Unit replays an
// existing tree into that same accumulator by way of a hierarchy walk, and GetUnit hands out the
// finished tree.
FluentUnitBuilder FluentUnitBuilder::Nil() const {
  accumulator_->Nil();
  return *this;
}
// The value events differ only in name and parameter type. Create is not used here; it stands in
// the parameter list because the event list passes three arguments to each expansion.
#define MEK_DEFINE_EVENT(Event, Parameter, Create)                    \
  FluentUnitBuilder FluentUnitBuilder::Event(Parameter value) const { \
    accumulator_->Event(value);                                       \
    return *this;                                                     \
  }
MEK_FOR_EACH_VALUE_EVENT(MEK_DEFINE_EVENT)
#undef MEK_DEFINE_EVENT
FluentUnitBuilder FluentUnitBuilder::EmptyString() const {
  accumulator_->String(Common::String());
  return *this;
}
FluentUnitBuilder FluentUnitBuilder::Array() const {
  accumulator_->Array();
  return *this;
}
FluentUnitBuilder FluentUnitBuilder::Composite() const {
  accumulator_->Composite();
  return *this;
}
FluentUnitBuilder FluentUnitBuilder::Property(const Name& name) const {
  accumulator_->Property(name);
  return *this;
}
FluentUnitBuilder FluentUnitBuilder::Trait(const Name& name) const {
  accumulator_->Trait(name);
  return *this;
}
FluentUnitBuilder FluentUnitBuilder::End() const {
  accumulator_->End();
  return *this;
}

// The depth check comes before the first event, so a unit refused for its nesting leaves the tree
// under construction as it was.
FluentUnitBuilder FluentUnitBuilder::Unit(const View::Unit& unit) const {
  // The hierarchy walk recurses once per level.
  Mek::Detail::EnsureNestingWithinLimit(unit, ERROR_LOCATION_AT("Unit", __LINE__));
  FluentUnitBuilder result(*this);
  UnitConstructingWalker walker(result);
  // A named local, as WalkHierarchy takes the guide by non-const reference, to which a temporary
  // cannot bind.
  WalkValueFirstGuide guide = MakeWalkValueFirstGuide();
  WalkHierarchy(unit, guide, walker);
  return result;
}

std::unique_ptr<Construction::Unit> FluentUnitBuilder::GetUnit() const {
  return accumulator_->GetUnit();
}

// The accumulator and the builder get the same factory, so GetFactory answers the one the tree is
// made with.
FluentUnitBuilder MakeUnitBuilder(const Construction::UnitFactory& factory) {
  return FluentUnitBuilder(std::make_shared<UnitAccumulator>(factory), factory);
}

}  // namespace Mek::Util
