// The addon that makes a command type's factory on the host's first request and keeps it.
//
// A command type's addon derives from Vex::BaseFactoryAddon, names itself and overrides one
// of the two CreateFactory operations: the one without argument, whose factory is then given
// the host services, or the one that takes them.
#pragma once

#include <cstdint>
#include <memory>

#include "enterprise/common/runtime/service_holder.h"
#include "enterprise/common/vex/command/base_factory.h"
#include "enterprise/core/addons/impl/addon_impl.h"
#include "ext/include/vex/factory_addon.h"

namespace Vex {

class BaseFactoryAddon : public Core::Detail::MakeAddOnImplBase<FactoryAddon>::Type {
 public:
  std::int32_t GetVersion() const override { return 1; }

  // A factory already kept is answered and `services` is not looked at. Failures, also other
  // exceptions, are returned; `factory` is then not written.
  Common::Error GetFactory(Runtime::ComponentRegistry* services, CommandFactory*& factory) override;
  // Destroys the kept factory; the kept service holder stays.
  void ReleaseFactory() override;

 protected:
  virtual std::unique_ptr<CommandFactory> CreateFactory(Runtime::ComponentRegistry* services) = 0;
  virtual std::unique_ptr<BaseCommandFactory> CreateFactory() { return nullptr; }
  virtual void OnFactoryReleased() {}

 private:
  std::unique_ptr<CommandFactory> factory_;
  std::unique_ptr<Runtime::ServiceHolder> services_;
};

}  // namespace Vex
