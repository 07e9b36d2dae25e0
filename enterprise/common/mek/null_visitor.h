// Visitors whose visits do nothing, for visitors that care about a few kinds.
#pragma once

#include "enterprise/common/mek/construction.h"

namespace Mek {
namespace View {

class NullVisitor : public UnitReader {
 public:
  using UnitReader::Visit;
#define MEK_DEFINE_VISIT(kind, Value) \
  void Visit(const Value&) override {}
  MEK_FOR_EACH_VALUE_INTERFACE(MEK_DEFINE_VISIT)
#undef MEK_DEFINE_VISIT
};

}  // namespace View

namespace Construction {

class NullVisitor : public UnitBuilder {
 public:
  using UnitBuilder::Visit;
#define MEK_DEFINE_VISIT(kind, Value) \
  void Visit(Value&) override {}
  MEK_FOR_EACH_VALUE_INTERFACE(MEK_DEFINE_VISIT)
#undef MEK_DEFINE_VISIT
};

}  // namespace Construction
}  // namespace Mek
