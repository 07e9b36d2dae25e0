// The walk of a unit tree as a flat stream of events, in an order a guide chooses.
#include "enterprise/common/mek/hierarchy_walk.h"

#include "enterprise/common/mek/item_processor.h"
#include "enterprise/common/mek/unit_visitor_adaptor.h"

namespace Mek::Util {
namespace {

// Turns a unit tree into walker events by mutual recursion. A crossroad stands for one unit, and
// the guide decides which parts of it to enter; each item, property or trait found there gets a
// crossroad of its own, and the guide is asked again. One guide and one walker serve the whole
// walk by reference, so state they keep spans all levels. Stack use grows with the nesting of the
// tree.
class HierarchyWalkerCrossroad final : public TraitValueCrossroad {
 public:
  HierarchyWalkerCrossroad(TraitValueGuide& guide, UnitWalker& walker,
                           const View::Unit& unit) noexcept
      : guide_(guide), walker_(walker), unit_(unit) {}

  void WalkValue(bool descend) override;
  void WalkTraits() override;

 private:
  TraitValueGuide& guide_;
  UnitWalker& walker_;
  const View::Unit& unit_;
};

// The crossroad lives on the stack for the length of Choose, so a guide must not keep a reference
// to it. A guide that enters nothing still yields BeginUnit and EndUnit, with no value event
// between them. If anything throws inside, EndUnit is not sent.
void WalkNestedUnit(TraitValueGuide& guide, UnitWalker& walker, const View::Unit& unit) {
  walker.BeginUnit();
  HierarchyWalkerCrossroad crossroad(guide, walker, unit);
  guide.Choose(crossroad);
  walker.EndUnit();
}

// Hands every item, property and trait on as a nested unit; never stops a walk.
class HierarchyWalker final : public ItemProcessor<const View::Unit>,
                              public ItemProcessor<const View::Property>,
                              public ItemProcessor<const View::Trait> {
 public:
  HierarchyWalker(TraitValueGuide& guide, UnitWalker& walker) noexcept
      : guide_(guide), walker_(walker) {}

  bool Process(const View::Unit& item) override {
    WalkNestedUnit(guide_, walker_, item);
    return false;
  }
  // The name goes out before BeginUnit, so a walker must remember it, or open the position, before
  // the unit's own events arrive.
  bool Process(const View::Property& property) override {
    walker_.Property(property.GetName());
    WalkNestedUnit(guide_, walker_, property.GetValue());
    return false;
  }
  bool Process(const View::Trait& trait) override {
    walker_.Trait(trait.GetName());
    WalkNestedUnit(guide_, walker_, trait.GetValue());
    return false;
  }

 private:
  TraitValueGuide& guide_;
  UnitWalker& walker_;
};

// The operation of the reader behind WalkValue.
class ValueEvents {
 public:
  ValueEvents(TraitValueGuide& guide, UnitWalker& walker, bool descend) noexcept
      : guide_(guide), walker_(walker), descend_(descend) {}

  // The overloads match the exact interface type, so a bool, a signed and an unsigned byte reach
  // different events although their values would convert into one another.
  void operator()(const View::NilValue&) { walker_.Nil(); }
  void operator()(const View::ScalarValue<bool>& value) { walker_.Boolean(value.Get()); }
  void operator()(const View::ScalarValue<std::uint8_t>& value) { walker_.Byte(value.Get()); }
  void operator()(const View::ScalarValue<std::int8_t>& value) { walker_.SByte(value.Get()); }
  void operator()(const View::ScalarValue<std::uint16_t>& value) { walker_.Word(value.Get()); }
  void operator()(const View::ScalarValue<std::int16_t>& value) { walker_.SWord(value.Get()); }
  void operator()(const View::ScalarValue<std::uint32_t>& value) { walker_.DWord(value.Get()); }
  void operator()(const View::ScalarValue<std::int32_t>& value) { walker_.SDWord(value.Get()); }
  void operator()(const View::ScalarValue<std::uint64_t>& value) { walker_.QWord(value.Get()); }
  void operator()(const View::ScalarValue<std::int64_t>& value) { walker_.SQWord(value.Get()); }
  void operator()(const View::ScalarValue<double>& value) { walker_.Double(value.Get()); }
  void operator()(const View::ComplexValue<Blob>& value) { walker_.Blob(value.Get()); }
  void operator()(const View::ComplexValue<Common::Guid>& value) { walker_.Guid(value.Get()); }
  void operator()(const View::ComplexValue<Common::String>& value) { walker_.String(value.Get()); }
  void operator()(const View::ComplexValue<Common::Error>& value) { walker_.Error(value.Get()); }
  void operator()(const View::ArrayValue& value) {
    walker_.Array();
    // The container has already been announced here, so without descending the walker sees the
    // same events as for an empty array.
    if (!descend_) return;
    HierarchyWalker items(guide_, walker_);
    // The cast picks one of the three ItemProcessor bases, the one that takes items.
    value.ForEach(static_cast<ItemProcessor<const View::Unit>&>(items));
  }
  void operator()(const View::CompositeValue& value) {
    walker_.Composite();
    if (!descend_) return;
    HierarchyWalker properties(guide_, walker_);
    value.ForEach(static_cast<ItemProcessor<const View::Property>&>(properties));
  }

 private:
  TraitValueGuide& guide_;
  UnitWalker& walker_;
  bool descend_;
};

// Accept leads back to the ValueEvents operator for the unit's kind. Nothing records that the
// value was walked: a guide that calls this twice sends its events twice.
void HierarchyWalkerCrossroad::WalkValue(bool descend) {
  ValueEvents events(guide_, walker_, descend);
  View::Detail::UnitVisitorAdaptor adaptor(events);
  unit_.Accept(adaptor);
}

// Trait values are full nested units: the guide is asked about each of them, and they can carry
// traits themselves.
void HierarchyWalkerCrossroad::WalkTraits() {
  HierarchyWalker traits(guide_, walker_);
  unit_.GetTraits().ForEach(traits);
}

}  // namespace

// With WalkValueFirstGuide, a composite without traits whose property A holds the DWord 1 gives
// Composite, Property A, BeginUnit, DWord 1, EndUnit.
void WalkHierarchy(const View::Unit& root, TraitValueGuide& guide, UnitWalker& walker) {
  HierarchyWalkerCrossroad crossroad(guide, walker, root);
  guide.Choose(crossroad);
}

}  // namespace Mek::Util
