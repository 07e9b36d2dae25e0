// The host's unit factory.
#include "enterprise/common/mek/view_unit_factory.h"

#include "ext/include/mek/view_unit_factory.h"

namespace Mek {

const Construction::UnitFactory* GetViewUnitFactory() {
  const Construction::UnitFactory* factory = nullptr;
  GetMekViewUnitFactory(&factory);
  return factory;
}

}  // namespace Mek
