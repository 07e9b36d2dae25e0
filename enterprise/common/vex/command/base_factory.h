// The factory of every command type, and the factory of a concrete logic class.
//
// A command type's factory is a Vex::BaseCommandFactory built from its Vex::FactoryDescriptor;
// Vex::Factories::Basic<Logic> makes the command object for it. CreateCommand copies the
// argument unit into the host's unit factory and gives the copy to a new logic object, which
// rebuilds its typed argument from it.
#pragma once

#include <memory>
#include <string>

#include "enterprise/common/mek/construction.h"
#include "enterprise/common/vex/command/factory_descriptor.h"
#include "enterprise/common/vex/command/public_command.h"
#include "ext/include/runtime/component_registry.h"
#include "ext/include/vex/command_factory.h"

namespace Vex {

class BaseCommandFactory : public CommandFactory {
 public:
  explicit BaseCommandFactory(const FactoryDescriptor& descriptor);

  // Failures, also other exceptions, become 0x1350015 with the failure as sub-error.
  Common::Error CreateCommand(const Mek::View::Unit& argument,
                              std::unique_ptr<Command>& command) override;
  Common::Guid GetTypeId() override { return id_; }
  std::string GetQueueName() override { return queueName_; }
  std::int32_t GetKind() override { return kind_; }
  bool IsBusiness() override;
  std::shared_ptr<Mek::View::Unit> CreateDefaultArgument() override { return nullptr; }
  std::unique_ptr<PublicCommand> CreateLogic() override { return nullptr; }

  // Borrowed; the addon that owns the factory sets it before the host gets the factory.
  void SetHostServices(Runtime::ComponentRegistry* services) { services_ = services; }
  Runtime::ComponentRegistry* GetHostServices() const noexcept { return services_; }
  const Mek::Construction::UnitFactory* GetUnitFactory() const;

 private:
  Common::Guid id_;
  std::string queueName_;
  std::int32_t kind_;
  Common::String category_;
  Runtime::ComponentRegistry* services_ = nullptr;
};

namespace Factories {

// Logic is a concrete command (a Vex::TypifiedCommand), default-constructible.
template <typename Logic>
class Basic : public BaseCommandFactory {
 public:
  using BaseCommandFactory::BaseCommandFactory;

  std::unique_ptr<PublicCommand> CreateLogic() override { return std::make_unique<Logic>(); }
  std::unique_ptr<Command> CreateCommandObject(const Mek::View::Unit&) override { return nullptr; }
};

}  // namespace Factories
}  // namespace Vex
