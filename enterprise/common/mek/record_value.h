// Writing one property of a declared record, as the records' setters do.
#pragma once

#include <memory>

#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/plain_object.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_setter.h"

namespace Mek {

// Clears the property's "Nil" mark, then sets its value in place (another kind raises
// 0xFA000A), or adds it as a unit that `create` of the record's factory makes when missing.
// Usage: SetRecordValue(record, name, value, &Construction::UnitFactory::CreateDword);
template <typename T, typename Argument>
void SetRecordValue(
    BaseObject& record, const Name& name, const T& value,
    std::unique_ptr<Construction::Unit> (Construction::UnitFactory::*create)(Argument) const) {
  RemoveNilTrait(record.Branch(), name);
  if (Construction::Property* property = Util::FindProperty(record.Branch(), name)) {
    Util::SetUnitValue(property->GetValue(), value);
  } else {
    const Construction::UnitFactory& factory = record.Factory();
    Util::AddProperty(record.Branch(), name, (factory.*create)(value), factory);
  }
}

}  // namespace Mek
