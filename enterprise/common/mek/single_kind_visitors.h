// Visitors that accept only arrays or only composites and reject every other kind.
#pragma once

#include "enterprise/common/mek/type_mismatch_throwing_visitor.h"

// Handed to a unit of another kind they throw the type-mismatch error before anything
// changes; derived classes replace the accepted visit with their work.
namespace Mek {
namespace View {

class ArrayVisitor : public TypeMismatchThrowingVisitor {
 public:
  ArrayVisitor() noexcept : TypeMismatchThrowingVisitor(kArray) {}
  using TypeMismatchThrowingVisitor::Visit;
  void Visit(const ArrayValue&) override {}
};

}  // namespace View

namespace Construction {

class ArrayVisitor : public TypeMismatchThrowingVisitor {
 public:
  ArrayVisitor() noexcept : TypeMismatchThrowingVisitor(kArray) {}
  using TypeMismatchThrowingVisitor::Visit;
  void Visit(ArrayValue&) override {}
};

class CompositeVisitor : public TypeMismatchThrowingVisitor {
 public:
  CompositeVisitor() noexcept : TypeMismatchThrowingVisitor(kComposite) {}
  using TypeMismatchThrowingVisitor::Visit;
  void Visit(CompositeValue&) override {}
};

}  // namespace Construction
}  // namespace Mek
