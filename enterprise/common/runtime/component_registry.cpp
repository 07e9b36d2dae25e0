// The component-name table and the errors that name a component.
#define COMMON_SOURCE_NAME "enterprise/common/runtime/component_registry"

#include "enterprise/common/runtime/component_registry.h"

#include <cstdio>

#include "core/common/localized_text.h"
#include "core/common/string_utils.h"

namespace Runtime {
namespace {

// The id as "%llu" writes it: widened, so that no id is ever written with a sign.
Common::String IdText(std::uint32_t id) {
  char text[30];
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(id));
  Common::String wide;
  Common::ConvertUtf8ToUtf16(wide, text);
  return wide;
}

Common::String Utf16(const std::string& text) {
  Common::String wide;
  Common::ConvertUtf8ToUtf16(wide, text.c_str());
  return wide;
}

Common::String Message(Common::MessageKey key, std::vector<Common::String> args) {
  const char16_t* pattern = Common::GetLocalizedText(key);
  return Common::SubstituteArgs(Common::String(pattern ? pattern : u""), args);
}

}  // namespace

const ComponentNames& GetComponentNames() {
  static const ComponentNames names = {
      {144, "TaskManagement::TaskManager"},
      {145, "MachineManagement::MachineManager"},
      {182, "ConfigurationManagement::ConfigurationManager"},
      {272, "Zar::PostOffice"},
      {273, "Zar::ObjectRegistry"},
      {292, "EnvironmentAccessor"},
      {298, "Mek::UnitFactoryProvider"},
      {304, "Vex::MesssageProcessor"},
      {319, "Messaging::MessagingSystem"},
      {344, "Core::Sessions::SessionManager"},
  };
  return names;
}

std::string GetComponentName(std::uint32_t id) {
  const ComponentNames& names = GetComponentNames();
  const auto found = names.lower_bound(id);
  if (found == names.end() || found->first != id) return {};
  return std::string(found->second);
}

Common::Error MakeNotFoundError(std::uint32_t id) {
  const std::string name = GetComponentName(id);
  if (!name.empty()) {
    const Common::String message =
        Message(Common::MessageKey::RuntimeNamedComponentNotFound, {Utf16(name)});
    return Common::Error(kComponentNotFound, message.c_str(), ERROR_LOCATION);
  }
  const Common::String message =
      Message(Common::MessageKey::RuntimeComponentNotFound, {IdText(id)});
  return Common::Error(kComponentNotFound, message.c_str(), ERROR_LOCATION);
}

Common::Error MakeBadCastError(std::uint32_t id, const char* typeName) {
  const std::string name = GetComponentName(id);
  const Common::String type = Utf16(typeName ? typeName : "");
  if (!name.empty()) {
    const Common::String message =
        Message(Common::MessageKey::RuntimeNamedComponentBadType, {Utf16(name), type});
    return Common::Error(kComponentBadCast, message.c_str(), ERROR_LOCATION);
  }
  const Common::String message =
      Message(Common::MessageKey::RuntimeComponentBadType, {IdText(id), type});
  return Common::Error(kComponentBadCast, message.c_str(), ERROR_LOCATION);
}

}  // namespace Runtime
