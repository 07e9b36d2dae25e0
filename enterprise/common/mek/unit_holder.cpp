// A private deep copy of a unit, kept alive behind a shared pointer.
#define COMMON_SOURCE_NAME "enterprise/common/mek/unit_holder"

#include "enterprise/common/mek/unit_holder.h"

#include "core/common/error.h"
#include "enterprise/common/mek/const_unit.h"

namespace Mek::View {

SafeUnitHolder::SafeUnitHolder(const Unit& unit)
    : owner_(static_cast<const ConstUnit&>(MutableUnit(unit)).GetShared()), unit_(owner_.get()) {
  Validate();
}

void SafeUnitHolder::Validate() const {
  if (unit_ == nullptr) {
    throw Common::Error(kSafeUnitHolderNoUnitErrorCode, ERROR_LOCATION_AT("Validate", 103));
  }
}

}  // namespace Mek::View
