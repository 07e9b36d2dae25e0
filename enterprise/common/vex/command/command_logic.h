// A command whose work makes a result unit for the host.
#pragma once

#include <memory>

#include "enterprise/common/vex/command/command_base.h"

namespace Vex {

class CommandLogic : public virtual CommandBase {
 public:
  // Runs Process and hands its unit, if any, to the SetResult of the command's own context.
  Common::Error Perform(ActivityContext& context) override;

  // The work; null for no result. Its Common::Error is the run's failure.
  virtual std::unique_ptr<Mek::Construction::Unit> Process() = 0;
};

}  // namespace Vex
