// The private copy of an object that the host reports.
#define COMMON_SOURCE_NAME "enterprise/common/zar/reported_object_copy"

#include "enterprise/common/zar/reported_object_copy.h"

#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/nesting_limit.h"

namespace Zar {

std::unique_ptr<Mek::Construction::Unit> CopyReportedObject(
    const Mek::View::Unit& object, const Mek::Construction::UnitFactory& factory) {
  Mek::Detail::EnsureNestingWithinLimit(object, ERROR_LOCATION_AT("ReadObject", __LINE__));
  return Mek::Util::CopyUnit(object, factory);
}

}  // namespace Zar
