// A command whose work makes a result unit for the host.
#include "enterprise/common/vex/command/command_logic.h"

#include "enterprise/common/mek/construction.h"

namespace Vex {

// The argument is the context of the run, and so the same as the command's own.
Common::Error CommandLogic::Perform(ActivityContext&) {
  const std::unique_ptr<Mek::Construction::Unit> result = Process();
  if (result) GetActivityContext().SetResult(*result);
  return {};
}

}  // namespace Vex
