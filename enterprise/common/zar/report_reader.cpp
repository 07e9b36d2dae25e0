// The common form of a report reader for objects that arrive as unit handles.
#include "ext/include/zar/report_reader.h"

#include <memory>

#include "enterprise/common/mek/const_unit.h"

namespace Zar {

void ReportReader::ReadObject(const Mek::MutableUnit& object) {
  // Held for the call, so that the handle's root outlives it.
  const std::shared_ptr<const Mek::View::Unit> unit = object.GetShared();
  // A handle that designates nothing raises the model's error for a missing unit.
  ReadObject(unit ? *unit : object.GetUnit());
}

}  // namespace Zar
