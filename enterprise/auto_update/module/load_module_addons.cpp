// The auto-update module's load function: its options addon and the factory addons of its
// three commands, handed to the host in this order.
#include <memory>
#include <typeinfo>

#include "enterprise/auto_update/commands/factory_addons.h"
#include "enterprise/auto_update/module/options_addon.h"
#include "enterprise/core/addons/impl/addon_hand_over.h"
#include "enterprise/core/addons/impl/module.h"

namespace {

// Each addon is made only once the one before it has been handed over (and, when the host
// left it, destroyed); a failure leaves the later ones unmade.
template <typename AddonType>
void AddAddon(Core::AddonRegistrar& registrar) {
  auto addon = std::make_unique<AddonType>();
  addon->RegisterInterface(typeid(AddonType*).name(), addon.get());
  Core::HandOverAddon(registrar, std::move(addon));
}

}  // namespace

void LoadModuleAddons(Core::Module&, Core::AddonRegistrar& registrar) {
  AddAddon<AutoUpdate::OptionsAddon>(registrar);
  AddAddon<AutoUpdate::Commands::CreateUpdateFactoryAddon>(registrar);
  AddAddon<AutoUpdate::Commands::DeleteUpdateFactoryAddon>(registrar);
  AddAddon<AutoUpdate::Commands::RunUpdateFactoryAddon>(registrar);
}
