// The builder that makes the tree of units from builder events and merges into what it built.
#include "enterprise/common/mek/unit_accumulator.h"

#include <utility>

#include "enterprise/common/mek/assign.h"
#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/mek/types_mismatch.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_type_index.h"

namespace Mek::Util {

using State = UnitAccumulator::FrameState;

UnitAccumulator::UnitAccumulator(const Construction::UnitFactory& factory) : factory_(factory) {
  frames_.emplace_back();
}

// Top down, so that no frame outlives the tree its borrowed unit points into.
UnitAccumulator::~UnitAccumulator() {
  while (!frames_.empty()) frames_.pop_back();
}

void UnitAccumulator::Push(const Name& name, FrameState state, Construction::Unit* unit,
                           std::unique_ptr<Construction::Unit> owned) {
  frames_.push_back(Frame{name, state, unit, 0, 0, std::move(owned)});
}

// Nothing is made for an existing array or composite: the events that follow work inside it.
template <typename Make>
void UnitAccumulator::AssignInPlace(Construction::Unit& existing, Make make) {
  const ValueKind kind = GetValueTypeIndex(existing);
  if (kind == kArray || kind == kComposite) return;
  const std::unique_ptr<Construction::Unit> value = make();
  Assign(existing, *value, factory_);
}

template <typename Make>
void UnitAccumulator::EnterExistingItem(Make make) {
  Frame& top = frames_.back();
  const ValueKind kind = GetValueTypeIndex(*top.unit);
  if (kind != kArray) Detail::ThrowTypeMismatchError(kArray, kind);
  if (top.nextItem < top.itemCount) {
    Construction::Unit* item = GetMutableArrayItem(*top.unit, top.nextItem);
    ++top.nextItem;
    Push(Name(), State::ExistingItem, item, nullptr);
    AssignInPlace(*item, make);
  } else {
    std::unique_ptr<Construction::Unit> item = make();
    Construction::Unit* unit = item.get();
    Push(Name(), State::NewItem, unit, std::move(item));
  }
}

template <typename Make>
void UnitAccumulator::Value(Make make) {
  Frame& top = frames_.back();
  if (!top.unit) {
    top.owned = make();
    top.unit = top.owned.get();
    return;
  }
  if (top.state == State::ExistingArray) {
    EnterExistingItem(make);
    return;
  }
  const ValueKind kind = GetValueTypeIndex(*top.unit);
  if (kind == kNil && top.state != State::ExistingItem) {
    // The nil is replaced. A re-entered property becomes a new one, which replaces the old
    // property, traits and all, at End; until then the old nil stays in the tree.
    std::unique_ptr<Construction::Unit> value = make();
    if (top.state == State::ExistingProperty) top.state = State::NewProperty;
    top.owned = std::move(value);
    top.unit = top.owned.get();
  } else if (top.state == State::ExistingProperty || kind == kNil) {
    // A re-entered value, or a nil item of a re-entered array, which belongs to the array
    // and is assigned like any re-entered item.
    AssignInPlace(*top.unit, make);
  } else {
    // A further value where one is held can only be an item of an array.
    if (kind != kArray) Detail::ThrowTypeMismatchError(kArray, kind);
    std::unique_ptr<Construction::Unit> item = make();
    Construction::Unit* unit = item.get();
    Push(Name(), State::NewItem, unit, std::move(item));
  }
}

void UnitAccumulator::Nil() {
  Value([this] { return factory_.CreateNil(); });
}
#define MEK_DEFINE_EVENT(Event, Parameter, Create) \
  void UnitAccumulator::Event(Parameter value) {   \
    Value([&] { return factory_.Create(value); }); \
  }
MEK_FOR_EACH_VALUE_EVENT(MEK_DEFINE_EVENT)
#undef MEK_DEFINE_EVENT
void UnitAccumulator::Composite() {
  Value([this] { return factory_.CreateComposite(); });
}

void UnitAccumulator::Array() {
  Frame& top = frames_.back();
  // A re-entered array is stepped through; a re-entered nil is replaced like by any value.
  if (top.state == State::ExistingProperty && GetValueTypeIndex(*top.unit) != kNil) {
    top.state = State::ExistingArray;
    top.itemCount = GetArraySize(*top.unit);
    top.nextItem = 0;
    return;
  }
  Value([this] { return factory_.CreateArray(); });
}

// Properties and traits need the unit they go to, which a position without a value lacks.
void UnitAccumulator::Property(const Name& name) {
  Frame& top = frames_.back();
  if (!top.unit) Detail::ThrowTypeMismatchError();
  if (Construction::Property* existing = FindProperty(*top.unit, name)) {
    Push(name, State::ExistingProperty, &existing->GetValue(), nullptr);
  } else {
    Push(name, State::NewProperty, nullptr, nullptr);
  }
}

void UnitAccumulator::Trait(const Name& name) {
  if (!frames_.back().unit) Detail::ThrowTypeMismatchError();
  Push(name, State::NewTrait, nullptr, nullptr);
}

void UnitAccumulator::End() {
  Frame& top = frames_.back();
  if (top.state == State::Root) {
    // The root frame stays at the bottom; closing it starts the next tree in place.
    if (top.unit) {
      result_ = std::move(top.owned);
      top = Frame();
    }
    return;
  }
  Frame closed = std::move(top);
  frames_.pop_back();
  Construction::Unit& parent = *frames_.back().unit;
  switch (closed.state) {
    case State::NewProperty:
      AddProperty(parent, closed.name, std::move(closed.owned), factory_);
      break;
    case State::NewTrait:
      AddTrait(parent, closed.name, std::move(closed.owned), factory_);
      break;
    case State::NewItem:
      AppendArrayItem(parent, std::move(closed.owned));
      break;
    default:
      // Existing positions were changed in place.
      break;
  }
}

std::unique_ptr<Construction::Unit> UnitAccumulator::GetUnit() { return std::move(result_); }

}  // namespace Mek::Util
