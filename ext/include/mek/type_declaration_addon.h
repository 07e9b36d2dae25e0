// Interface of a type declaration addon: how the plug-in declares its plain types to the host.
#pragma once

#include <string>

#include "core/common/error.h"
#include "core/common/non_copyable.h"

namespace Mek {

namespace Util {
class FluentUnitBuilder;
}  // namespace Util

// The host's: takes each type name (UTF-8) with the function that builds its default unit
// (the plug-in's Mek::ConstructionFunction). The plug-in never destroys it.
class TypeRegistrar {
 public:
  virtual void RegisterType(const std::string& typeName,
                            Util::FluentUnitBuilder (*function)(Util::FluentUnitBuilder)) = 0;

 protected:
  ~TypeRegistrar() = default;
};

// Reached by the cast name "PN3Mek20TypeDeclarationAddonE".
class TypeDeclarationAddon : Common::NonCopyable {
 public:
  virtual ~TypeDeclarationAddon() = default;
  virtual Common::Error DeclareTypes(TypeRegistrar& registrar) = 0;
  // A text the host may ask for; its meaning is the host's.
  virtual std::string GetDeclarationText() = 0;
};

}  // namespace Mek
