// A pointer-like value for changing a unit that steps to children by name.
#define COMMON_SOURCE_NAME "data_accessor"

#include "enterprise/common/mek/data_accessor.h"

#include "enterprise/common/mek/map_element.h"
#include "enterprise/common/mek/model_error.h"

namespace Mek {

DataAccessor DataAccessor::operator[](const Name& name) const {
  return DataAccessor(FindMapElement(unit_, name));
}

void DataAccessor::EnsureUnitIsValid() const {
  if (unit_ != nullptr) return;
  Detail::ThrowTracedError(kDataAccessorNoUnitErrorCode, Common::MessageKey::MekDataAccessorNoUnit,
                           {}, ERROR_LOCATION_AT("EnsureUnitIsValid", 70));
}

}  // namespace Mek
