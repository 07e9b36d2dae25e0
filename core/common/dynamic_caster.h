// Casts by type-name string: how the host and the plug-in reach each other's interfaces.
#pragma once

#include <map>
#include <string>

namespace Common {

// The host and the plug-in are built apart, so neither can use the other's dynamic_cast;
// they agree on the ABI's spelling of a pointer type's name instead ("PN3Vex12FactoryAddonE"
// for Vex::FactoryAddon*). Every class takes this interface as a virtual base, so that one
// object has one cast operation whichever of its interfaces a caller holds.
class DynamicCaster {
 public:
  virtual ~DynamicCaster() = default;
  // The address of the requested interface of this object, or null for a name it does not
  // answer (a null name included). The caller converts it to the named pointer type.
  virtual const void* Cast(const char* name) const = 0;
};

// The cast table: names to the addresses of the object's interfaces, filled by the
// constructors and by the code that makes the object, never emptied while it lives.
class DynamicCasterImpl : public virtual DynamicCaster {
 public:
  const void* Cast(const char* name) const override;
  // Sets the entry of `name`; a second registration replaces the pointer.
  void RegisterInterface(const std::string& name, const void* pointer);

 private:
  std::map<std::string, const void*> table_;
};

}  // namespace Common
