// Interfaces of an option module: the addon part that makes option providers, and the
// provider that names an option type and builds its default value.
#pragma once

#include <memory>

#include "core/common/non_copyable.h"
#include "core/common/string.h"
#include "enterprise/common/configuration/option.h"

namespace Configuration {

class OptionProvider : Common::NonCopyable {
 public:
  virtual ~OptionProvider() = default;
  // The option's plain type name.
  virtual Common::String GetTypeName() = 0;
  // The default option, sharing the unit it built.
  virtual Option CreateDefault() = 0;
};

// Reached by the cast name "PN13Configuration11OptionAddonE". Its one operation is its whole
// table: the host never destroys it through this part.
class OptionAddon {
 public:
  // A new provider whose units are made with the host's `factory`.
  virtual std::unique_ptr<OptionProvider> CreateProvider(
      const Mek::Construction::UnitFactory* factory) = 0;

 protected:
  ~OptionAddon() = default;
};

}  // namespace Configuration
