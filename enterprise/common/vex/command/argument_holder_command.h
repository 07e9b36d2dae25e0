// A command that keeps its argument as a typed record, rebuilt from every argument set.
#pragma once

#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/plain_object.h"
#include "enterprise/common/vex/command/public_command.h"

namespace Vex {

// Argument is a record type derived from Mek::BaseObject, constructible from a
// Mek::ObjectState; it is a default record until the first argument is set.
template <typename Argument>
class ArgumentHolderCommand : public virtual PublicCommand {
 public:
  // The record lives over its own copy of the unit, made with the argument's factory.
  void OnArgumentSet(const Mek::Construction::Unit& argument) override {
    const Mek::Construction::UnitFactory* factory = GetUnitFactory();
    argument_ = Argument(Mek::ObjectState(Mek::Util::CopyUnit(argument, *factory), factory));
  }

  const Argument& GetArgument() const noexcept { return argument_; }

 private:
  Argument argument_;
};

}  // namespace Vex
