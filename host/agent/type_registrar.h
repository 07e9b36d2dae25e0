// Host side: the registrar that the plug-in declares its plain types into.
#pragma once

#include <string>
#include <vector>

#include "ext/include/mek/type_declaration_addon.h"

namespace HostAgent {

struct DeclaredType {
  std::string name;
  Mek::Util::FluentUnitBuilder (*function)(Mek::Util::FluentUnitBuilder);
};

// Records every declared type in the order of the calls.
class TypeRegistrar final : public Mek::TypeRegistrar {
 public:
  void RegisterType(const std::string& typeName, Mek::Util::FluentUnitBuilder (*function)(
                                                     Mek::Util::FluentUnitBuilder)) override {
    declared_.push_back({typeName, function});
  }

  const std::vector<DeclaredType>& GetDeclared() const { return declared_; }

 private:
  std::vector<DeclaredType> declared_;
};

}  // namespace HostAgent
