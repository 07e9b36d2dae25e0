// The builder that makes the tree of units from builder events and merges into what it built.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/unit_builder.h"
#include "enterprise/common/mek/unit_factory.h"
#include "enterprise/common/mek/value_kind.h"

// The accumulator keeps a stack of open positions (frames); every unit is made by its
// factory, and a property, trait or item is attached to the unit below when its End comes.
//
// Opening a property that the current composite already has re-enters it: a scalar or
// complex value that follows is assigned into the existing unit in place (its traits stay),
// a composite is walked into, an Array steps through the existing items one by one and then
// appends, and a value that follows a nil replaces the whole property at End. This lets one
// type's declaration extend or re-declare what a base type declared.
//
// A value event where the position already holds a value opens an item of that value,
// which must be an array; any other kind raises the type-mismatch error 0xFA000A and
// nothing is opened. Every failure is the model's or the assignment's and passes through;
// a failing End has already popped its frame and destroyed its unit.
namespace Mek::Util {

class UnitAccumulator : public UnitBuilder {
 public:
  enum class FrameState : std::uint32_t {
    Root = 0,
    NewProperty = 1,
    ExistingProperty = 2,
    ExistingArray = 3,
    NewTrait = 4,
    NewItem = 5,
    ExistingItem = 6,
  };

  // One open position. Frames in the New states and Root own their unit until End hands it
  // on; the Existing states point into the tree that a frame below owns.
  struct Frame {
    Name name;  // of a property or trait; empty for the root and for items
    FrameState state = FrameState::Root;
    Construction::Unit* unit = nullptr;  // null until the position's value event
    // ExistingArray only: the re-entered array's items, and the next to re-enter.
    std::uint64_t itemCount = 0;
    std::uint64_t nextItem = 0;
    std::unique_ptr<Construction::Unit> owned;  // `unit` when the frame owns it
  };

  // The factory is borrowed and must outlive the accumulator.
  explicit UnitAccumulator(const Construction::UnitFactory& factory);
  ~UnitAccumulator() override;

  void Nil() override;
#define MEK_DECLARE_EVENT(Event, Parameter, Create) void Event(Parameter value) override;
  MEK_FOR_EACH_VALUE_EVENT(MEK_DECLARE_EVENT)
#undef MEK_DECLARE_EVENT
  void Array() override;
  void Composite() override;
  void Property(const Name& name) override;
  void Trait(const Name& name) override;
  // An End with no position open (the root has no value yet) changes nothing, so that a
  // tree not yet taken is kept.
  void End() override;

  // The tree of the last closed root, handed over; null when none was closed since the
  // last call.
  virtual std::unique_ptr<Construction::Unit> GetUnit();

 private:
  template <typename Make>
  void Value(Make make);
  template <typename Make>
  void EnterExistingItem(Make make);
  template <typename Make>
  void AssignInPlace(Construction::Unit& existing, Make make);
  void Push(const Name& name, FrameState state, Construction::Unit* unit,
            std::unique_ptr<Construction::Unit> owned);

  const Construction::UnitFactory& factory_;
  // A deque keeps the frames' addresses while frames are pushed above them.
  std::deque<Frame> frames_;
  std::unique_ptr<Construction::Unit> result_;
};

}  // namespace Mek::Util
