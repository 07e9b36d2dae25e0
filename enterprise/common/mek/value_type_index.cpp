// The kind query of a unit.
#include "enterprise/common/mek/value_type_index.h"

#include "enterprise/common/mek/unit_visitor_adaptor.h"

namespace Mek::Util {

ValueKind GetValueTypeIndex(const View::Unit& unit) {
  GetValueTypeIndexVisitor visitor;
  View::Detail::UnitVisitorAdaptor<GetValueTypeIndexVisitor> adaptor(visitor);
  unit.Accept(adaptor);
  return visitor.GetIndex();
}

}  // namespace Mek::Util
