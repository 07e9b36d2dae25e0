// The state of a record built with its type's defaults.
#include "enterprise/common/mek/default_state.h"

#include <memory>

#include "enterprise/common/mek/basic_operations.h"

namespace Mek {

ObjectState MakeDefaultState(ConstructionFunction construct,
                             const Construction::UnitFactory* factory, ErrorHandler* handler) {
  const Construction::UnitFactory& checked = Util::CheckUnitFactory(factory);
  std::unique_ptr<Construction::Unit> unit =
      construct(Util::MakeUnitBuilder(checked).Composite()).End().GetUnit();
  return ObjectState(std::move(unit), &checked, handler);
}

}  // namespace Mek
