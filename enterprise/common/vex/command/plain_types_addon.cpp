// The addon that declares every registered plain type to the host, and its loading trigger.
#define COMMON_SOURCE_NAME "enterprise/common/vex/command/plain_types_addon"

#include "enterprise/common/vex/command/plain_types_addon.h"

#include <memory>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/construction_registry.h"
#include "enterprise/common/vex/command/foreign_exception.h"
#include "enterprise/core/addons/impl/addon_hand_over.h"

namespace Vex {

PlainTypesAddon::PlainTypesAddon() : AddOnImplBase("Vex::PlainTypesAddon", 1) {}

Common::Error PlainTypesAddon::DeclareTypes(Mek::TypeRegistrar& registrar) {
  try {
    for (const auto& [name, function] : Mek::GetConstructionFunctions()) {
      std::string utf8;
      Common::ConvertUtf16ToUtf8(utf8, name.c_str());
      registrar.RegisterType(utf8, function);
    }
    return {};
  } catch (const Common::Error& failure) {
    return failure;
  } catch (...) {
    return ForeignExceptionAsFailure("DeclareTypes");
  }
}

void Trigger::OnLoadAddons(Core::AddonRegistrar& registrar) {
  Core::HandOverAddon(registrar, std::make_unique<PlainTypesAddon>());
}

void RegisterTrigger() {
  std::unique_ptr<Core::AddonLoadingTrigger> trigger = std::make_unique<Trigger>();
  Core::GetAddonController().AddTrigger(trigger);
}

namespace {

// The command layer's types reach the host before the module's own addons.
[[maybe_unused]] const bool kTriggerRegistered = (RegisterTrigger(), true);

}  // namespace
}  // namespace Vex
