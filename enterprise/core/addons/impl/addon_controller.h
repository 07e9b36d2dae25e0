// The process-wide addon controller and its loading triggers.
//
// A static initializer that has addons to offer registers a Core::AddonLoadingTrigger with
// the controller; LoadAddons runs every trigger, in registration order, with the host's
// registrar before the module's own load function.
#pragma once

#include <memory>

#include "core/common/non_copyable.h"
#include "ext/include/core/addons/addon_registrar.h"

namespace Core {

class AddonLoadingTrigger : Common::NonCopyable {
 public:
  virtual ~AddonLoadingTrigger() = default;
  virtual void OnLoadAddons(AddonRegistrar& registrar) = 0;
};

class AddonController : Common::NonCopyable {
 public:
  virtual ~AddonController() = default;
  // Takes the trigger out of `trigger` and appends it. When that fails the trigger is
  // destroyed, the list stays as it was and the failure propagates.
  virtual void AddTrigger(std::unique_ptr<AddonLoadingTrigger>& trigger) = 0;
};

// The one controller, made on first use (which also binds the trace records to the host's
// logging library) and destroyed at exit.
AddonController& GetAddonController();
// The same controller; the entry that static initializers use.
AddonController& GetAddonControllerInstance();

namespace Detail {

// Runs OnLoadAddons of every registered trigger once, in registration order; a failure
// propagates and the later triggers do not run. The list is not locked: triggers are added
// during static initialization, and this runs on the host's thread after it.
void RunLoadingTriggers(AddonRegistrar& registrar);

}  // namespace Detail
}  // namespace Core
