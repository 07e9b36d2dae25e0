// The CreateUpdate command.
#define COMMON_SOURCE_NAME "enterprise/auto_update/commands/create_update_logic"

#include "enterprise/auto_update/commands/create_update_logic.h"

namespace AutoUpdate::Commands {

void CreateUpdateLogic::RunLogic() {
  const Zar::SynchronousDataStore store = MakeStoreClient(*this);
  // The record's "ID", marked "PrimaryKey", is the key the store updates by.
  store.StoreOrUpdate(MakeCallSite(ERROR_LOCATION), GetArgument().Branch());
}

}  // namespace AutoUpdate::Commands
