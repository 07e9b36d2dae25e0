// The command interfaces of the three update commands.
#include "enterprise/auto_update/commands/common.h"

#include "core/common/localized_text.h"

namespace AutoUpdate::Commands {
namespace {

// A text that does not parse leaves the all-zero id.
Common::Guid ParseTypeId(const char* text) {
  Common::Guid id{};
  Common::StringToGuid(id, text);
  return id;
}

const Common::Guid kCreateUpdateTypeId = ParseTypeId("6595C171-8AEA-4543-B306-A5C1FF47ADB9");
const Common::Guid kDeleteUpdateTypeId = ParseTypeId("1F8F8526-80F7-4623-B386-6DE0A39945DC");
const Common::Guid kRunUpdateTypeId = ParseTypeId("AE17F6A8-E645-4696-912E-03FA41399658");

Common::String Localized(Common::MessageKey key) {
  const char16_t* text = Common::GetLocalizedText(key);
  return Common::String(text ? text : u"");
}

}  // namespace

const Common::Guid& CreateUpdateTypeId() { return kCreateUpdateTypeId; }
const Common::Guid& DeleteUpdateTypeId() { return kDeleteUpdateTypeId; }
const Common::Guid& RunUpdateTypeId() { return kRunUpdateTypeId; }

Common::Guid CreateUpdate::GetTypeId() { return kCreateUpdateTypeId; }
Common::String CreateUpdate::GetDescription() {
  return Localized(Common::MessageKey::AutoUpdateCreateUpdateDescription);
}
Common::String CreateUpdate::GetName() {
  return Localized(Common::MessageKey::AutoUpdateCreateUpdateName);
}

Common::Guid DeleteUpdate::GetTypeId() { return kDeleteUpdateTypeId; }
Common::String DeleteUpdate::GetDescription() {
  return Localized(Common::MessageKey::AutoUpdateDeleteUpdateDescription);
}
Common::String DeleteUpdate::GetName() {
  return Localized(Common::MessageKey::AutoUpdateDeleteUpdateName);
}

Common::Guid RunUpdate::GetTypeId() { return kRunUpdateTypeId; }
Common::String RunUpdate::GetDescription() {
  return Localized(Common::MessageKey::AutoUpdateRunUpdateDescription);
}
Common::String RunUpdate::GetName() {
  return Localized(Common::MessageKey::AutoUpdateRunUpdateName);
}

}  // namespace AutoUpdate::Commands
