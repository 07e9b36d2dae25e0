// Writing a value of one type into a unit of that kind, in place.
#pragma once

#include <type_traits>

#include "enterprise/common/mek/types_mismatch.h"
#include "enterprise/common/mek/unit_visitor_adaptor.h"
#include "enterprise/common/mek/value_getter.h"

namespace Mek::Util {
namespace Detail {

template <typename T>
using ModificationValueOf = std::conditional_t<kIsComplexValue<T>, Modification::ComplexValue<T>,
                                               Modification::ScalarValue<T>>;

// The operation for Modification::Detail::UnitVisitorAdaptor. A unit of another kind
// raises 0xFA000A without kinds and is left unchanged; the unit's kind never changes.
template <typename T, typename Target = ModificationValueOf<T>>
class ValueSetter {
  static_assert(std::is_same_v<Target, ModificationValueOf<T>>, "the target follows from T");

 public:
  // Large values are passed by reference and must outlive the setter.
  using Stored = std::conditional_t<kIsComplexValue<T>, const T&, T>;

  explicit ValueSetter(Stored value) noexcept : value_(value) {}

  void operator()(Target& target) { target.Set(value_); }
  template <typename Other>
  void operator()(Other&) {
    ThrowTypeMismatchError();
  }

 private:
  Stored value_;
};

}  // namespace Detail

// Replaces the value of a unit of T's kind; another kind raises 0xFA000A.
template <typename T>
void SetUnitValue(Modification::Unit& unit, const T& value) {
  Detail::ValueSetter<T> setter(value);
  Modification::Detail::UnitVisitorAdaptor adaptor(setter);
  unit.Accept(adaptor);
}

}  // namespace Mek::Util
