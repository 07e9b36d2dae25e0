// A visitor that finds the value interface of one kind inside a unit.
#pragma once

#include "enterprise/common/mek/null_visitor.h"

namespace Mek::Util::Detail {

// Base is View::NullVisitor (Value const) or Construction::NullVisitor (Value mutable): the
// visits of every other kind do nothing, so Get stays null for a unit of another kind.
// Usage: UnitValueCastVisitor<Construction::CompositeValue, Construction::NullVisitor> cast;
//        unit.Accept(cast); if (auto* composite = cast.Get()) ...
template <typename Value, typename Base>
class UnitValueCastVisitor final : public Base {
 public:
  using Base::Visit;
  void Visit(Value& value) override { value_ = &value; }

  Value* Get() const noexcept { return value_; }

 private:
  Value* value_ = nullptr;
};

}  // namespace Mek::Util::Detail
