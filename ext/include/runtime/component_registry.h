// The host's registry of components: its services, found by a numeric id.
#pragma once

#include <cstdint>

#include "core/common/dynamic_caster.h"

namespace Runtime {

// A component answers Cast with the interface it implements; ids and cast keys are fixed
// by the host (272 "PN3Zar10PostOfficeE", for one). Components stay the host's.
class ComponentRegistry {
 public:
  virtual ~ComponentRegistry() = default;
  // Null when the host has no component under `id`.
  virtual Common::DynamicCaster* GetComponent(std::uint32_t id) = 0;
};

}  // namespace Runtime
