// The chained builder through which records, option types and store requests become units.
#pragma once

#include <cstdint>
#include <memory>

#include "enterprise/common/mek/unit_accumulator.h"
#include "enterprise/common/mek/unit_factory.h"

// A builder is a small value: a shared reference to one accumulator and the borrowed
// factory. Each operation sends one event to the accumulator and returns a copy of the
// builder, so that calls chain; every copy builds the same tree. The accumulator, its open
// positions and a tree not yet taken go with the last copy. The events and their errors
// are the accumulator's; the builder adds none. Usage:
//   auto unit = MakeUnitBuilder(factory).Composite().Property("A").DWord(1).End().End()
//                   .GetUnit();
namespace Mek::Util {

class FluentUnitBuilder {
 public:
  FluentUnitBuilder(std::shared_ptr<UnitAccumulator> accumulator,
                    const Construction::UnitFactory& factory) noexcept
      : accumulator_(std::move(accumulator)), factory_(&factory) {}

  FluentUnitBuilder Nil() const;
#define MEK_DECLARE_EVENT(Event, Parameter, Create) FluentUnitBuilder Event(Parameter value) const;
  MEK_FOR_EACH_VALUE_EVENT(MEK_DECLARE_EVENT)
#undef MEK_DECLARE_EVENT
  // A string unit with the empty text (not a nil).
  FluentUnitBuilder EmptyString() const;
  FluentUnitBuilder Array() const;
  FluentUnitBuilder Composite() const;
  FluentUnitBuilder Property(const Name& name) const;
  FluentUnitBuilder Trait(const Name& name) const;
  FluentUnitBuilder End() const;
  // The events of the unit's value, items or properties, and traits, at every level, with
  // no End of its own: a deep copy at a new position, a merge at a re-entered one. After a
  // failure the events already sent stay applied.
  FluentUnitBuilder Unit(const View::Unit& unit) const;

  // The tree of the last closed root, or null; any copy may take it.
  std::unique_ptr<Construction::Unit> GetUnit() const;
  const Construction::UnitFactory& GetFactory() const noexcept { return *factory_; }

 private:
  std::shared_ptr<UnitAccumulator> accumulator_;
  const Construction::UnitFactory* factory_;
};

// A builder over a new accumulator with that factory, which must outlive every copy.
FluentUnitBuilder MakeUnitBuilder(const Construction::UnitFactory& factory);

}  // namespace Mek::Util
