// A command that holds its argument as a unit and offers it as its specific.
#pragma once

#include <memory>

#include "enterprise/common/vex/command/command_logic.h"

namespace Vex {

class PublicCommand : public virtual CommandLogic {
 public:
  // A new composite whose property "Argument" is a copy of the argument; null while the
  // command has no argument.
  std::shared_ptr<const Mek::View::Unit> GetSpecific() override;
  std::shared_ptr<const Mek::View::Unit> GetInfoSpecific() override;
  // The argument's factory; the command's own until an argument is set.
  const Mek::Construction::UnitFactory* GetUnitFactory() override;

  // Told of every argument set, also of the one already held.
  virtual void OnArgumentSet(const Mek::Construction::Unit& argument);

  // Takes the unit over (the held one is destroyed unless it is the same) and keeps its
  // factory, borrowed, then calls OnArgumentSet with it. A null unit removes the argument.
  void SetArgument(std::unique_ptr<Mek::Construction::Unit> argument,
                   const Mek::Construction::UnitFactory* factory);
  const Mek::Construction::Unit* GetArgumentUnit() const noexcept { return argument_.get(); }

 private:
  std::unique_ptr<Mek::Construction::Unit> argument_;
  const Mek::Construction::UnitFactory* argumentFactory_ = nullptr;
};

}  // namespace Vex
