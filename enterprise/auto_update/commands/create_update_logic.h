// The CreateUpdate command: stores its update record, or updates the stored one with its key.
#pragma once

#include "enterprise/auto_update/commands/common.h"

namespace AutoUpdate::Commands {

class CreateUpdateLogic : public CreateUpdate {
 public:
  // One store-or-update request with the argument's own unit; its "ID" is the key.
  void RunLogic() override;
};

}  // namespace AutoUpdate::Commands
