// The base of concrete commands: the typed argument handed to RunLogic.
//
// A concrete command derives from Vex::TypifiedCommand<ArgumentRecord, void>, provides
// GetName, GetTypeId, GetDescription and RunLogic, which reads GetArgument(), and may
// override the other hooks of Vex::CommandBase (BeforeExecute, IsBusiness, DefineLinks,
// CollectLocks, GetSpecific, GetInfoSpecific, OnCancel). A factory gives it its argument
// with SetArgument and hands it to the host as a Vex::Command.
#pragma once

#include <memory>

#include "enterprise/common/vex/command/argument_holder_command.h"

namespace Vex {

// The result of a command that has none: no unit.
inline std::unique_ptr<Mek::Construction::Unit> MakeVoidResult() { return nullptr; }

// Only commands without a result unit exist, so only that form is defined.
template <typename Argument, typename Result>
class TypifiedCommand;

template <typename Argument>
class TypifiedCommand<Argument, void> : public ArgumentHolderCommand<Argument> {
 public:
  // The concrete command's work.
  virtual void RunLogic() = 0;

  std::unique_ptr<Mek::Construction::Unit> Process() override {
    RunLogic();
    return MakeVoidResult();
  }
};

}  // namespace Vex
