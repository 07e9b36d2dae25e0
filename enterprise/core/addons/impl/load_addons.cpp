// The plug-in's entry: the loading triggers, then the module's own addons.
#define COMMON_SOURCE_NAME "enterprise/core/addons/impl/load_addons"

#include "ext/include/core/addons/load_addons.h"

#include <cstdint>
#include <exception>

#include "core/common/localized_text.h"
#include "core/common/string_utils.h"
#include "core/common/trace.h"
#include "enterprise/core/addons/impl/addon_controller.h"
#include "enterprise/core/addons/impl/module.h"

namespace {

constexpr std::uint32_t kAddonLoadingStopped = 0xC10002;
constexpr std::int32_t kStoppedTraceLevel = 1;

// `what` is null for an exception that is not a std::exception.
void TraceStop(const char* what) {
  Common::String message;
  if (what != nullptr) {
    message = Common::SubstituteArgs(
        Common::GetLocalizedText(Common::MessageKey::AddonLoadingStopped), what);
  } else if (const char16_t* text =
                 Common::GetLocalizedText(Common::MessageKey::AddonLoadingStoppedUnknown)) {
    message = text;
  }
  Common::TraceError(kStoppedTraceLevel,
                     Common::Error(kAddonLoadingStopped, message.c_str(), ERROR_LOCATION));
}

}  // namespace

// A Common::Error leaves to the host as it is; the host knows no other exception type, so
// any other (an allocation that failed while an addon was made) ends the loading here. The
// addon being handed over is then destroyed by the unwinding, and none after it is made.
void LoadAddons(Core::AddonRegistrar& registrar) {
  try {
    Core::Module module;
    Core::Detail::RunLoadingTriggers(registrar);
    LoadModuleAddons(module, registrar);
  } catch (const Common::Error&) {
    throw;
  } catch (const std::exception& exception) {
    TraceStop(exception.what());
  } catch (...) {
    TraceStop(nullptr);
  }
}
