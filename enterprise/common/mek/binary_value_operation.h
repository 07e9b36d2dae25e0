// The double dispatch of a binary operation over the value kinds of two units.
#pragma once

#include <type_traits>

#include "enterprise/common/mek/unit_visitor_adaptor.h"

// The left unit accepts a reader (or writer) over the left resolver; its visit of the left
// kind lets the right unit accept a reader over the right resolver of that value type,
// whose visit calls op.Apply(leftValue, rightValue). The 17 x 17 cells are the overloads of
// the operation's Apply. Nothing is allocated; the resolvers live on the stack during each
// Accept.
namespace Mek::Util::BinaryValueOperation {

// LeftValue is the left value interface: const for a View left side, mutable for a
// Modification one.
template <typename Op, typename LeftValue>
class RightResolver {
 public:
  RightResolver(Op& op, LeftValue& left) noexcept : op_(op), left_(left) {}

  template <typename RightValue>
  void operator()(const RightValue& right) {
    op_.Apply(left_, right);
  }

 private:
  Op& op_;
  LeftValue& left_;
};

// Holds the right unit; the left unit accepts it through a View or a Modification adaptor.
template <typename Op, typename RightUnit = const View::Unit>
class LeftResolver {
 public:
  LeftResolver(Op& op, RightUnit& right) noexcept : op_(op), right_(right) {}

  template <typename LeftValue>
  void operator()(LeftValue& left) {
    RightResolver<Op, LeftValue> resolver(op_, left);
    View::Detail::UnitVisitorAdaptor<RightResolver<Op, LeftValue>> reader(resolver);
    right_.Accept(reader);
  }

 private:
  Op& op_;
  RightUnit& right_;
};

// Calls op.Apply once with the typed values of both units, or not at all when either
// unit visits no kind. A const left unit is read; a mutable one hands over its mutable
// (Modification) value.
template <typename Op, typename LeftUnit>
void Dispatch(Op& op, LeftUnit& left, const View::Unit& right) {
  LeftResolver<Op> resolver(op, right);
  if constexpr (std::is_const_v<LeftUnit>) {
    View::Detail::UnitVisitorAdaptor<LeftResolver<Op>> reader(resolver);
    left.Accept(reader);
  } else {
    Modification::Detail::UnitVisitorAdaptor<LeftResolver<Op>> writer(resolver);
    static_cast<Modification::Unit&>(left).Accept(writer);
  }
}

}  // namespace Mek::Util::BinaryValueOperation
