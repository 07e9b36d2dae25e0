// The addon that declares every registered plain type to the host, and the loading trigger
// that offers it at each LoadAddons.
#pragma once

#include <string>

#include "enterprise/core/addons/impl/addon_controller.h"
#include "enterprise/core/addons/impl/addon_impl.h"
#include "ext/include/mek/type_declaration_addon.h"

namespace Vex {

// "Vex::PlainTypesAddon", version 1.
class PlainTypesAddon : public Core::AddOnImplBase<Mek::TypeDeclarationAddon> {
 public:
  PlainTypesAddon();

  // Every registered construction function with its type name in UTF-8, in the order of the
  // names' UTF-16 code units. Failures, also other exceptions, are returned.
  Common::Error DeclareTypes(Mek::TypeRegistrar& registrar) override;
  std::string GetDeclarationText() override { return {}; }
};

class Trigger : public Core::AddonLoadingTrigger {
 public:
  // Offers a new Vex::PlainTypesAddon; one the host leaves is destroyed at once.
  void OnLoadAddons(Core::AddonRegistrar& registrar) override;
};

// Adds one Vex::Trigger to the process-wide controller; run once, at static initialization.
void RegisterTrigger();

}  // namespace Vex
