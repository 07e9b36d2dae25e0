// Implementation bases of the plug-in's addons: the cast table, the common Initialize, and
// the name and version.
//
// An addon over an addon interface derives from Core::AddOnImplBase<Interface>: its
// constructor registers the pointer type name of the interface in the cast table, so that
// the host finds the interface by name; the addon adds the interface's operations. Code that
// makes an addon may register further names (its own class, for one) before handing it over.
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>
#include <utility>

#include "core/common/dynamic_caster.h"
#include "ext/include/core/addons/addon.h"

namespace Core {

// Cast answers from the cast table; Initialize is the same for every addon of the plug-in.
class AddonImpl : public Addon, public Common::DynamicCasterImpl {
 public:
  const void* Cast(const char* name) const override;
  // Stores the host's loader provider and takes its trace level as the process-wide
  // threshold: the last call wins.
  void Initialize(const AddonContext& context) override;
};

namespace Detail {

struct EmptyBase {};

template <typename Interface, typename Extra = EmptyBase>
struct MakeAddOnImplBase {
  class Type : public AddonImpl, public virtual Interface, public Extra {
   protected:
    // The ABI's name of Interface* (for example "PN13Configuration11OptionAddonE"), pointing
    // at the interface's part of the object.
    Type() {
      this->RegisterInterface(typeid(Interface*).name(), static_cast<const Interface*>(this));
    }
  };
};

}  // namespace Detail

template <typename Interface, typename Extra = Detail::EmptyBase>
class AddOnImplBase : public Detail::MakeAddOnImplBase<Interface, Extra>::Type {
 public:
  AddOnImplBase(std::string name, std::int32_t version)
      : name_(std::move(name)), version_(version) {}

  std::string GetName() const override { return name_; }
  std::int32_t GetVersion() const override { return version_; }

 private:
  std::string name_;
  std::int32_t version_;
};

}  // namespace Core
