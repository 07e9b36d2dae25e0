// Host side: what the agent asks of each addon it took.
#include "host/agent/addon_queries.h"

#include <cstdio>

#include "core/common/guid.h"
#include "core/common/string_utils.h"
#include "ext/include/configuration/option_addon.h"
#include "ext/include/mek/type_declaration_addon.h"
#include "ext/include/mek/view_unit_factory.h"
#include "ext/include/vex/factory_addon.h"
#include "host/agent/type_registrar.h"

namespace HostAgent {
namespace {

// Turns one addon's answers into report lines. QueryAddon initializes the addon, casts it to up to
// three interfaces by key and hands each one it gets to a Query function, which appends to the
// shared vector. Error results become lines through Failure, so one failing interface does not
// keep the next from being asked. CastTo converts from a void pointer without a check, so the key
// must name the same interface as the template argument.
template <typename Interface>
Interface* CastTo(Core::Addon& addon, const char* name) {
  return static_cast<Interface*>(const_cast<void*>(addon.Cast(name)));
}

std::string Failure(const char* operation, const Common::Error& error) {
  // Holds "0x", eight hex digits and the terminating zero, eleven characters in all: code
  // 0x80040001 from GetFactory gives "GetFactory failed with 0x80040001".
  char code[16];
  std::snprintf(code, sizeof code, "0x%X", error.GetCode());
  return std::string(operation) + " failed with " + code;
}

void QueryFactory(Vex::FactoryAddon& addon, Runtime::ComponentRegistry* services,
                  std::vector<std::string>& lines) {
  Vex::CommandFactory* factory = nullptr;
  if (const Common::Error error = addon.GetFactory(services, factory); !error.IsSuccess()) {
    lines.push_back(Failure("GetFactory", error));
    return;
  }
  if (factory == nullptr) {
    lines.push_back("factory: none");
  } else {
    // The line takes its text from the factory now, because the factory is released below.
    lines.push_back("factory: type " + Common::GuidToString(factory->GetTypeId()) + ", queue \"" +
                    factory->GetQueueName() + "\", kind " + std::to_string(factory->GetKind()) +
                    (factory->IsBusiness() ? ", business" : ", not business"));
  }
  // Reached for a null factory too, but not after a failed GetFactory.
  addon.ReleaseFactory();
}

void QueryTypes(Mek::TypeDeclarationAddon& addon, std::vector<std::string>& lines) {
  TypeRegistrar registrar;
  // On failure the types registered up to that point are left out of the report.
  if (const Common::Error error = addon.DeclareTypes(registrar); !error.IsSuccess()) {
    lines.push_back(Failure("DeclareTypes", error));
    return;
  }
  for (const DeclaredType& type : registrar.GetDeclared()) {
    lines.push_back("declares the type \"" + type.name + "\"");
  }
}

void QueryOptions(Configuration::OptionAddon& addon, std::vector<std::string>& lines) {
  const Mek::Construction::UnitFactory* factory = nullptr;
  GetMekViewUnitFactory(&factory);
  try {
    // The provider is owned inside the try block, so errors thrown by its creation or its calls
    // end as one line. Only Common::Error is caught; any other exception leaves QueryAddon.
    const std::unique_ptr<Configuration::OptionProvider> provider = addon.CreateProvider(factory);
    if (!provider) {
      lines.push_back("option provider: none");
      return;
    }
    const Configuration::Option option = provider->CreateDefault();
    lines.push_back("option type \"" + Common::Utf16ToUtf8String(provider->GetTypeName().c_str()) +
                    "\", default made" + (option.ExportUnit() ? "" : " without a unit"));
  } catch (const Common::Error& error) {
    lines.push_back(Failure("the option provider", error));
  }
}

}  // namespace

std::vector<std::string> QueryAddon(Core::Addon& addon, Runtime::ComponentRegistry* services,
                                    std::int32_t traceLevel) {
  std::vector<std::string> lines;
  addon.Initialize({nullptr, traceLevel});
  lines.push_back("version " + std::to_string(addon.GetVersion()));
  // The three tests are independent: an addon that answers several keys is asked through each of
  // them, in this order.
  if (auto* factoryAddon = CastTo<Vex::FactoryAddon>(addon, "PN3Vex12FactoryAddonE")) {
    QueryFactory(*factoryAddon, services, lines);
  }
  if (auto* types = CastTo<Mek::TypeDeclarationAddon>(addon, "PN3Mek20TypeDeclarationAddonE")) {
    QueryTypes(*types, lines);
  }
  if (auto* options =
          CastTo<Configuration::OptionAddon>(addon, "PN13Configuration11OptionAddonE")) {
    QueryOptions(*options, lines);
  }
  return lines;
}

}  // namespace HostAgent
