// Binary operations on two in-memory units of one kind, without the double dispatch.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "enterprise/common/mek/array_value_holder.h"
#include "enterprise/common/mek/composite_value_holder.h"
#include "enterprise/common/mek/in_memory_identity.h"
#include "enterprise/common/mek/object.h"
#include "enterprise/common/mek/unit_fwd.h"
#include "enterprise/common/mek/value_holders.h"
#include "enterprise/common/mek/value_type_index.h"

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

// The value interface of every kind, in kind order: the kinds whose in-memory class
// ApplyToHeldValues looks for, first to last.
template <typename... Values>
struct ValueInterfaceList {};
using AllValueInterfaces =
    ValueInterfaceList<View::NilValue, View::ScalarValue<bool>, View::ScalarValue<std::uint8_t>,
                       View::ScalarValue<std::int8_t>, View::ScalarValue<std::uint16_t>,
                       View::ScalarValue<std::int16_t>, View::ScalarValue<std::uint32_t>,
                       View::ScalarValue<std::int32_t>, View::ScalarValue<std::uint64_t>,
                       View::ScalarValue<std::int64_t>, View::ScalarValue<double>,
                       View::ComplexValue<Blob>, View::ComplexValue<Common::Guid>,
                       View::ComplexValue<Common::String>, View::ComplexValue<Common::Error>,
                       View::ArrayValue, View::CompositeValue>;

// Every kind once, in kind order, so that the search is the order of the kinds.
template <typename... Values>
constexpr bool ListsEveryKindInOrder(ValueInterfaceList<Values...>) {
  std::uint32_t kind = 0;
  return ((Util::kKindOfValue<Values> == kind++) && ...) && kind == kValueKindCount;
}
static_assert(ListsEveryKindInOrder(AllValueInterfaces{}));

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

// ApplyToHeldValues over the kinds of the list, tried in order up to the one whose
// in-memory class the units have. The class test stays in the same function as the search:
// split apart, the two were inlined differently and equality of small records took a fifth
// longer.
template <typename... Values, typename Op>
bool ApplyToHeldValuesOf(ValueInterfaceList<Values...>, const View::Unit& left,
                         const View::Unit& right, Op& op) {
  const std::type_info& type = typeid(left);
  if (&type != &typeid(right)) return false;
  bool applied = false;
  static_cast<void>((ApplyIfHeldAs<Values>(type, left, right, op, applied) || ...));
  return applied;
}

// When both units are in-memory units of the same kind and neither carries a trait, calls
// op(left holder, right holder) once and answers true: the holders are final classes, so
// their reads need no virtual call. Otherwise calls nothing and answers false. The kind is
// found from the units' class alone, as the same kind means the same in-memory class: no
// visit, whose indirect calls cost more than the comparisons themselves.
template <typename Op>
bool ApplyToHeldValues(const View::Unit& left, const View::Unit& right, Op&& op) {
  return ApplyToHeldValuesOf(AllValueInterfaces{}, left, right, op);
}

}  // namespace Mek::Detail
