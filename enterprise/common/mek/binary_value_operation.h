// The double dispatch of a binary operation over the value kinds of two units.
#pragma once

#include <type_traits>

#include "enterprise/common/mek/unit_visitor_adaptor.h"

// The left unit accepts a reader (or writer) over the left resolver; its visit of the left
// kind lets the right unit accept a reader over the right resolver of that value type,
// whose visit calls op(leftValue, rightValue). The 17 x 17 cells are the operation's
// overloads. Nothing is allocated; the resolvers live on the stack during each Accept.
namespace Mek::Util::BinaryValueOperation {

// LeftValue is the left value interface: const for a View left side, mutable for a
// Modification one.
template <typename Op, typename LeftValue>
class RightResolver {
 public:
  RightResolver(Op& op, LeftValue& left) noexcept : op_(op), left_(left) {}

  template <typename RightValue>
  void operator()(const RightValue& right) {
    op_(left_, right);
  }

 private:
  Op& op_;
  LeftValue& left_;
};

// LeftUnit is `const View::Unit` or `Modification::Unit`.
template <typename Op, typename LeftUnit>
class LeftResolver {
 public:
  LeftResolver(Op& op, const View::Unit& right) noexcept : op_(op), right_(right) {}

  template <typename LeftValue>
  void operator()(LeftValue& left) {
    RightResolver<Op, LeftValue> resolver(op_, left);
    View::Detail::UnitVisitorAdaptor<RightResolver<Op, LeftValue>> reader(resolver);
    right_.Accept(reader);
  }

 private:
  Op& op_;
  const View::Unit& right_;
};

// Calls `op` once with the typed values of both units, or not at all when either unit
// visits no kind. A const left unit is read; a mutable one hands over its mutable value.
template <typename Op, typename LeftUnit>
void Apply(Op& op, LeftUnit& left, const View::Unit& right) {
  using Resolver = LeftResolver<
      Op, std::conditional_t<std::is_const_v<LeftUnit>, const View::Unit, Modification::Unit>>;
  Resolver resolver(op, right);
  if constexpr (std::is_const_v<LeftUnit>) {
    View::Detail::UnitVisitorAdaptor<Resolver> reader(resolver);
    left.Accept(reader);
  } else {
    Modification::Detail::UnitVisitorAdaptor<Resolver> writer(resolver);
    left.Accept(writer);
  }
}

}  // namespace Mek::Util::BinaryValueOperation
