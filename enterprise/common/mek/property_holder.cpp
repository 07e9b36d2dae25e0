// The in-memory property.
#define COMMON_SOURCE_NAME "enterprise/common/mek/property_holder"

#include "enterprise/common/mek/property_holder.h"

#include <utility>

#include "enterprise/common/mek/holder_errors.h"

namespace Mek {

PropertyHolder::PropertyHolder(const Name& name, std::unique_ptr<Construction::Unit> value)
    : name_(name), value_(std::move(value)) {
  if (!value_) Detail::ThrowNullValueError(ERROR_LOCATION_AT("PropertyHolder", 36));
}

}  // namespace Mek
