// Interface of an addon: what the plug-in hands to the host, and what the host initializes
// it with.
//
// Every object the plug-in gives the host is a Core::Addon. The host asks it for further
// interfaces by pointer type name through Common::DynamicCaster::Cast, reads its name and
// version, and initializes it with a Core::AddonContext. The interfaces an addon adds come
// after these operations in the addon's own table.
#pragma once

#include <cstdint>
#include <string>

#include "core/common/dynamic_caster.h"

namespace Core {

class AddonLoaderProvider;

// What the host passes to Addon::Initialize; the provider is borrowed.
struct AddonContext {
  AddonLoaderProvider* provider;
  std::int32_t traceLevel;
};

// Slots: the destructor and Cast (of the virtual base), GetName, GetVersion, Initialize.
class Addon : public virtual Common::DynamicCaster {
 public:
  ~Addon() override = default;
  virtual std::string GetName() const = 0;
  virtual std::int32_t GetVersion() const = 0;
  virtual void Initialize(const AddonContext& context) = 0;
};

}  // namespace Core
