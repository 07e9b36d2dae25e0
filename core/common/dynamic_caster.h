// The cast of an object to one of its interfaces by the type name of a pointer to it.
#pragma once

#include <functional>
#include <map>
#include <string>

// An interface is named by the type-information name of a pointer to it, as the platform's
// ABI spells it ("PN3Vex12FactoryAddonE" for a pointer to Vex::FactoryAddon), so that the host
// and the plug-in agree on names without sharing type information. DynamicCaster is a
// virtual base wherever it occurs: one object has one Cast and one table, whichever of its
// interfaces the caller holds.
namespace Common {

class DynamicCaster {
 public:
  virtual ~DynamicCaster() = default;
  // The address of the named interface of this object, or null for a null or unknown name.
  virtual const void* Cast(const char* name) const = 0;
};

// The table behind Cast, filled by constructors and by the code that makes the object.
class DynamicCasterImpl : public virtual DynamicCaster {
 public:
  DynamicCasterImpl() = default;
  // The entries point into the object that registered them.
  DynamicCasterImpl(const DynamicCasterImpl&) = delete;
  DynamicCasterImpl& operator=(const DynamicCasterImpl&) = delete;

  // Exact, byte-wise lookup.
  const void* Cast(const char* name) const override;
  // A name registered again points at the new address.
  void RegisterInterface(std::string name, const void* address);

 private:
  std::map<std::string, const void*, std::less<>> interfaces_;
};

}  // namespace Common
