// The in-memory property.
#define COMMON_SOURCE_NAME "enterprise/common/mek/property_holder"

#include "enterprise/common/mek/property_holder.h"

#include "enterprise/common/mek/holder_errors.h"

namespace Mek {

void PropertyHolder::ThrowNullValue() {
  Detail::ThrowNullValueError(ERROR_LOCATION_AT("PropertyHolder", 36));
}

}  // namespace Mek
