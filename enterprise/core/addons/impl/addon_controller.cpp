// The addon controller: the trigger list and the trace sink bound to the host.
#include "enterprise/core/addons/impl/addon_controller.h"

#include <list>

#include "enterprise/core/addons/impl/logging_bind.h"

namespace Core {
namespace {

class Controller final : public AddonController {
 public:
  void AddTrigger(std::unique_ptr<AddonLoadingTrigger>& trigger) override {
    // Out of the caller's pointer first: a failure below destroys the trigger instead of
    // leaving it with the caller.
    std::unique_ptr<AddonLoadingTrigger> taken = std::move(trigger);
    std::shared_ptr<AddonLoadingTrigger> shared(std::move(taken));
    triggers_.push_back(std::move(shared));
  }

  void RunTriggers(AddonRegistrar& registrar) {
    for (const std::shared_ptr<AddonLoadingTrigger>& entry : triggers_) {
      // A copy keeps the trigger alive for its call.
      const std::shared_ptr<AddonLoadingTrigger> trigger = entry;
      if (trigger) trigger->OnLoadAddons(registrar);
    }
  }

 private:
  // Made first and destroyed last, so that the triggers' destruction is still traced.
  Logging::Bind bind_;
  std::list<std::shared_ptr<AddonLoadingTrigger>> triggers_;
};

Controller& GetController() {
  static Controller controller;
  return controller;
}

}  // namespace

AddonController& GetAddonController() { return GetController(); }

AddonController& GetAddonControllerInstance() { return GetAddonController(); }

namespace Detail {

void RunLoadingTriggers(AddonRegistrar& registrar) { GetController().RunTriggers(registrar); }

}  // namespace Detail
}  // namespace Core
