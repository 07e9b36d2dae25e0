// Adaptors that make a reader, writer or builder out of an operation with one call
// operator per value interface.
#pragma once

#include "enterprise/common/mek/construction.h"

// The operation is borrowed: it normally lives on the caller's stack beside the adaptor.
// The three adaptors differ only in the visitor interface and the constness of the values.
#define MEK_DEFINE_UNIT_VISITOR_ADAPTOR(Visitor, ValueConst)     \
  template <typename Op>                                         \
  class UnitVisitorAdaptor final : public Visitor {              \
   public:                                                       \
    explicit UnitVisitorAdaptor(Op& op) noexcept : op_(op) {}    \
    MEK_FOR_EACH_VALUE_INTERFACE(MEK_FORWARD_VISIT_##ValueConst) \
                                                                 \
   private:                                                      \
    Op& op_;                                                     \
  }
#define MEK_FORWARD_VISIT_CONST(kind, Value) \
  void Visit(const Value& value) override { op_(value); }
#define MEK_FORWARD_VISIT_MUTABLE(kind, Value) \
  void Visit(Value& value) override { op_(value); }

namespace Mek {
namespace View::Detail {
MEK_DEFINE_UNIT_VISITOR_ADAPTOR(UnitReader, CONST);
}  // namespace View::Detail

namespace Modification::Detail {
MEK_DEFINE_UNIT_VISITOR_ADAPTOR(UnitWriter, MUTABLE);
}  // namespace Modification::Detail

namespace Construction::Detail {
MEK_DEFINE_UNIT_VISITOR_ADAPTOR(UnitBuilder, MUTABLE);
}  // namespace Construction::Detail
}  // namespace Mek

#undef MEK_FORWARD_VISIT_MUTABLE
#undef MEK_FORWARD_VISIT_CONST
#undef MEK_DEFINE_UNIT_VISITOR_ADAPTOR
