// Binary operations on two in-memory units of one kind, without the double dispatch.
#pragma once

#include <type_traits>
#include <typeinfo>

#include "enterprise/common/mek/array_value_holder.h"
#include "enterprise/common/mek/composite_value_holder.h"
#include "enterprise/common/mek/in_memory_identity.h"
#include "enterprise/common/mek/object.h"
#include "enterprise/common/mek/unit_fwd.h"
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

// Applies op to the holders when the unit's class, `type`, is Object<holder of Value>;
// answers whether it is, so that the search over the kinds stops there.
template <typename Value, typename Op>
bool ApplyIfHeldAs(const std::type_info& type, const View::Unit& left, const View::Unit& right,
                   Op& op, bool& applied) {
  using Held = Object<typename HolderOfValue<Value>::Type>;
  if (&type != &typeid(Held)) return false;
  const auto& l = static_cast<const Held&>(left);
  const auto& r = static_cast<const Held&>(right);
  if (l.GetHeldTraits().IsEmpty() && r.GetHeldTraits().IsEmpty()) {
    op(l.GetHeldValue(), r.GetHeldValue());
    applied = true;
  }
  return true;
}

// When both units are in-memory units of the same kind and neither carries a trait, calls
// op(left holder, right holder) once and answers true: the holders are final classes, so
// their reads need no virtual call. Otherwise calls nothing and answers false. The kind is
// found from the units' class alone, as the same kind means the same in-memory class: no
// visit, whose indirect calls cost more than the comparisons themselves.
template <typename Op>
bool ApplyToHeldValues(const View::Unit& left, const View::Unit& right, Op&& op) {
  const std::type_info& type = typeid(left);
  if (&type != &typeid(right)) return false;
  bool applied = false;
#define MEK_APPLY_IF_HELD_AS(kind, Value) \
  ApplyIfHeldAs<View::Value>(type, left, right, op, applied) ||
  (void)(MEK_FOR_EACH_VALUE_INTERFACE(MEK_APPLY_IF_HELD_AS) false);
#undef MEK_APPLY_IF_HELD_AS
  return applied;
}

}  // namespace Mek::Detail
