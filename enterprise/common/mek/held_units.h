// Binary operations on two in-memory units of one kind, without the double dispatch.
#pragma once

#include <type_traits>

#include "enterprise/common/mek/array_value_holder.h"
#include "enterprise/common/mek/composite_value_holder.h"
#include "enterprise/common/mek/in_memory_identity.h"
#include "enterprise/common/mek/object.h"
#include "enterprise/common/mek/unit_visitor_adaptor.h"
#include "enterprise/common/mek/value_holders.h"

namespace Mek::Detail {

// The in-memory holder of each View value interface.
template <typename Value>
struct HolderOfValue;
template <>
struct HolderOfValue<View::NilValue> {
  using Type = NilValueHolder;
};
template <typename T>
struct HolderOfValue<View::ScalarValue<T>> {
  using Type = ScalarValueHolder<T>;
};
template <typename T>
struct HolderOfValue<View::ComplexValue<T>> {
  using Type = ComplexValueHolder<T>;
};
template <>
struct HolderOfValue<View::ArrayValue> {
  using Type = ArrayValueHolder;
};
template <>
struct HolderOfValue<View::CompositeValue> {
  using Type = CompositeValueHolder;
};

template <typename Op>
class HeldValuesResolver {
 public:
  HeldValuesResolver(const View::Unit& left, const View::Unit& right, Op& op) noexcept
      : left_(left), right_(right), op_(op) {}

  template <typename Value>
  void operator()(const Value&) {
    using Held = Object<typename HolderOfValue<Value>::Type>;
    const Held* left = AsInMemory<Held>(left_);
    const Held* right = left ? AsInMemory<Held>(right_) : nullptr;
    if (!right || !left->GetHeldTraits().IsEmpty() || !right->GetHeldTraits().IsEmpty()) return;
    op_(left->GetHeldValue(), right->GetHeldValue());
    applied = true;
  }

  bool applied = false;

 private:
  const View::Unit& left_;
  const View::Unit& right_;
  Op& op_;
};

// When both units are in-memory units of the same kind and neither carries a trait, calls
// op(left holder, right holder) once and answers true: the holders are final classes, so
// their reads need no virtual call. Otherwise calls nothing and answers false. Costs one
// visit of the left unit.
template <typename Op>
bool ApplyToHeldValues(const View::Unit& left, const View::Unit& right, Op&& op) {
  HeldValuesResolver<std::remove_reference_t<Op>> resolver(left, right, op);
  View::Detail::UnitVisitorAdaptor<HeldValuesResolver<std::remove_reference_t<Op>>> reader(
      resolver);
  left.Accept(reader);
  return resolver.applied;
}

}  // namespace Mek::Detail
