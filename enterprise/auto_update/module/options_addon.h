// The options addon of the auto-update module and its provider of the option type
// "AutoUpdate::Dto::Options".
//
// The host reaches the addon's Configuration::OptionAddon part by the cast name
// "PN13Configuration11OptionAddonE" and asks it for providers; each provider names the type
// and builds its default value, "Update" = 1. Exceptions other than Common::Error leave
// these operations as the Common::Error they stand for, since the host knows no other.
#pragma once

#include <memory>

#include "enterprise/core/addons/impl/addon_impl.h"
#include "ext/include/configuration/option_addon.h"

namespace AutoUpdate {

class OptionProvider final : public Configuration::OptionProvider {
 public:
  // The factory is the host's, borrowed.
  explicit OptionProvider(const Mek::Construction::UnitFactory* factory) : factory_(factory) {}

  Common::String GetTypeName() override;
  // An AutoUpdate::Dto::Options with "Update" = 1 and no "Nil" mark on it.
  Configuration::Option CreateDefault() override;

 private:
  const Mek::Construction::UnitFactory* factory_;
};

class OptionsAddon final : public Core::AddOnImplBase<Configuration::OptionAddon> {
 public:
  // "UnnamedAddon", version 1.
  OptionsAddon();

  // A new provider on every call; the addon keeps nothing.
  std::unique_ptr<Configuration::OptionProvider> CreateProvider(
      const Mek::Construction::UnitFactory* factory) override;
};

}  // namespace AutoUpdate
