// The kind query of a unit: which visit its Accept calls.
#pragma once

#include <cstdint>

#include "enterprise/common/mek/view.h"

namespace Mek::Util {

// The operation behind GetValueTypeIndex: each overload records the code of its kind;
// the index stays kNoValue when nothing is visited. Also used directly on a value whose
// interface is known, to learn its kind.
class GetValueTypeIndexVisitor {
 public:
#define MEK_RECORD_KIND(kind, Value) \
  constexpr void operator()(const View::Value& value) noexcept { index_ = KindOf(&value); }
  MEK_FOR_EACH_VALUE_INTERFACE(MEK_RECORD_KIND)
#undef MEK_RECORD_KIND

  constexpr ValueKind GetIndex() const noexcept { return index_; }

  // The kind of a value interface of any layer, known at compile time:
  // KindOf(static_cast<const Value*>(nullptr)).
#define MEK_KIND_OF(kind, Value) \
  static constexpr ValueKind KindOf(const View::Value*) noexcept { return kind; }
  MEK_FOR_EACH_VALUE_INTERFACE(MEK_KIND_OF)
#undef MEK_KIND_OF

 private:
  ValueKind index_ = kNoValue;
};

// The kind of the value interface `Value` (of any layer, const or not).
template <typename Value>
inline constexpr ValueKind kKindOfValue =
    GetValueTypeIndexVisitor::KindOf(static_cast<const Value*>(nullptr));

// The unit's kind code, 0 to 16, or kNoValue (17) when its Accept visits nothing.
ValueKind GetValueTypeIndex(const View::Unit& unit);

}  // namespace Mek::Util
