// The addon that makes a command type's factory on the host's first request and keeps it.
#define COMMON_SOURCE_NAME "enterprise/common/vex/command/base_factory_addon"

#include "enterprise/common/vex/command/base_factory_addon.h"

#include <utility>

#include "enterprise/common/vex/command/foreign_exception.h"

namespace Vex {

Common::Error BaseFactoryAddon::GetFactory(Runtime::ComponentRegistry* services,
                                           CommandFactory*& factory) {
  try {
    if (!factory_) {
      services_ = std::make_unique<Runtime::ServiceHolder>(services);
      if (std::unique_ptr<BaseCommandFactory> made = CreateFactory()) {
        made->SetHostServices(services);
        factory_ = std::move(made);
      } else {
        factory_ = CreateFactory(services);
      }
    }
    factory = factory_.get();
    return {};
  } catch (const Common::Error& failure) {
    return failure;
  } catch (...) {
    return ForeignExceptionAsFailure("GetFactory");
  }
}

void BaseFactoryAddon::ReleaseFactory() {
  OnFactoryReleased();
  factory_.reset();
}

}  // namespace Vex
