// The factory addons of the three update commands, through which the host gets their
// command factories.
//
// Each addon makes its command's factory on the host's first request (the command layer's
// Vex::BaseFactoryAddon keeps it): the factory answers the command's type id, the queue
// "default_queue", its kind and category, builds its default argument and creates the
// command object of the logic class.
#pragma once

#include <memory>
#include <string>

#include "enterprise/common/vex/command/base_factory_addon.h"

namespace AutoUpdate::Commands {
namespace Detail {

// What the three addons share: their factory is made without the host services, which the
// base gives it afterwards.
class UpdateFactoryAddon : public Vex::BaseFactoryAddon {
 protected:
  using Vex::BaseFactoryAddon::CreateFactory;
  std::unique_ptr<Vex::CommandFactory> CreateFactory(Runtime::ComponentRegistry*) final {
    return nullptr;
  }
};

}  // namespace Detail

class CreateUpdateFactoryAddon final : public Detail::UpdateFactoryAddon {
 public:
  std::string GetName() const override;

 protected:
  std::unique_ptr<Vex::BaseCommandFactory> CreateFactory() override;
};

class DeleteUpdateFactoryAddon final : public Detail::UpdateFactoryAddon {
 public:
  std::string GetName() const override;

 protected:
  std::unique_ptr<Vex::BaseCommandFactory> CreateFactory() override;
};

class RunUpdateFactoryAddon final : public Detail::UpdateFactoryAddon {
 public:
  std::string GetName() const override;

 protected:
  std::unique_ptr<Vex::BaseCommandFactory> CreateFactory() override;
};

}  // namespace AutoUpdate::Commands
