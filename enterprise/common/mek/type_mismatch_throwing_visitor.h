// Visitors that raise the type-mismatch error for every kind but the one accepted.
#pragma once

#include <cstdint>

#include "enterprise/common/mek/construction.h"
#include "enterprise/common/mek/types_mismatch.h"

// Derived visitors override the visit of the kind they accept. The visits throw a plain
// Common::Error, not Mek::ModuleError. The two visitors differ only in their interface
// and the constness of the values.
#define MEK_DEFINE_TYPE_MISMATCH_THROWING_VISITOR(Visitor, ValueConst)        \
  class TypeMismatchThrowingVisitor : public Visitor {                        \
   public:                                                                    \
    explicit TypeMismatchThrowingVisitor(std::uint32_t expectedKind) noexcept \
        : expectedKind_(expectedKind) {}                                      \
                                                                              \
    using Visitor::Visit;                                                     \
    MEK_FOR_EACH_VALUE_INTERFACE(MEK_THROWING_VISIT_##ValueConst)             \
                                                                              \
   private:                                                                   \
    [[noreturn]] void Throw(std::uint32_t actualKind) const;                  \
                                                                              \
    const std::uint32_t* expected_ = &expectedKind_;                          \
    std::uint32_t expectedKind_;                                              \
  }
#define MEK_THROWING_VISIT_CONST(kind, Value) \
  void Visit(const Value&) override { Throw(kind); }
#define MEK_THROWING_VISIT_MUTABLE(kind, Value) \
  void Visit(Value&) override { Throw(kind); }

namespace Mek {
namespace View {
MEK_DEFINE_TYPE_MISMATCH_THROWING_VISITOR(UnitReader, CONST);
}  // namespace View

namespace Construction {
MEK_DEFINE_TYPE_MISMATCH_THROWING_VISITOR(UnitBuilder, MUTABLE);
}  // namespace Construction

namespace Util {

// The operation for the visitor adaptors that rejects every value with the kind-less
// mismatch error (a Mek::ModuleError), for adaptors that have no kinds at hand.
struct TypeMismatchThrowingVisitor {
  template <typename Value>
  [[noreturn]] void operator()(Value&) const {
    Detail::ThrowTypeMismatchError();
  }
};

}  // namespace Util
}  // namespace Mek

#undef MEK_THROWING_VISIT_MUTABLE
#undef MEK_THROWING_VISIT_CONST
#undef MEK_DEFINE_TYPE_MISMATCH_THROWING_VISITOR
