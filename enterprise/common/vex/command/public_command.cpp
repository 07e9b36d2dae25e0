// A command that holds its argument as a unit and offers it as its specific.
#include "enterprise/common/vex/command/public_command.h"

#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/utils.h"

namespace Vex {

std::shared_ptr<const Mek::View::Unit> PublicCommand::GetSpecific() {
  if (!argument_) return nullptr;
  const Mek::Construction::UnitFactory* factory = GetUnitFactory();
  std::unique_ptr<Mek::Construction::Unit> specific = factory->CreateComposite();
  Mek::Util::AddProperty(*specific, Mek::Name("Argument"),
                         Mek::Util::CopyUnit(*argument_, *factory), *factory);
  return specific;
}

std::shared_ptr<const Mek::View::Unit> PublicCommand::GetInfoSpecific() { return nullptr; }

const Mek::Construction::UnitFactory* PublicCommand::GetUnitFactory() {
  return argumentFactory_ ? argumentFactory_ : CommandLogic::GetUnitFactory();
}

void PublicCommand::OnArgumentSet(const Mek::Construction::Unit&) {}

void PublicCommand::SetArgument(std::unique_ptr<Mek::Construction::Unit> argument,
                                const Mek::Construction::UnitFactory* factory) {
  if (argument.get() == argument_.get()) {
    // Already ours: the caller's second owner must not destroy it.
    static_cast<void>(argument.release());
  } else {
    argument_ = std::move(argument);
  }
  argumentFactory_ = factory;
  if (argument_) OnArgumentSet(*argument_);
}

}  // namespace Vex
