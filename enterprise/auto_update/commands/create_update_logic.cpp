// The CreateUpdate command.
#define COMMON_SOURCE_NAME "enterprise/auto_update/commands/create_update_logic"

#include "enterprise/auto_update/commands/create_update_logic.h"

#include "enterprise/common/vex/utils/not_supported_yet.h"

namespace AutoUpdate::Commands {

void CreateUpdateLogic::RunLogic() {
  static_cast<void>(GetStoreServices(*this));
  throw Vex::MakeNotSupportedYetError();
}

}  // namespace AutoUpdate::Commands
