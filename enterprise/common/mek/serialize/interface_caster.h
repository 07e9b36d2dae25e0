// The array or composite value interface of a unit, for code that must not throw on a kind.
#pragma once

#include "enterprise/common/mek/null_visitor.h"
#include "enterprise/common/mek/unit_value_cast_visitor.h"

namespace Mek::Serialization::Helpers {

// Value is const View::ArrayValue or const View::CompositeValue: Cast gives the unit's value
// of that kind, null for a unit of any other kind.
template <typename Value>
class InterfaceCaster {
 public:
  static Value* Cast(const View::Unit& unit) {
    Util::Detail::UnitValueCastVisitor<Value, View::NullVisitor> visitor;
    unit.Accept(visitor);
    return visitor.Get();
  }
};

}  // namespace Mek::Serialization::Helpers
