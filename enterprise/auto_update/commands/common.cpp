// The command interfaces of the three update commands, this build and the newest update.
#define COMMON_SOURCE_NAME "enterprise/auto_update/commands/common"

#include "enterprise/auto_update/commands/common.h"

#include "core/common/localized_text.h"
#include "core/common/string_utils.h"
#include "enterprise/common/mek/const_unit.h"
#include "enterprise/common/mek/value_getter.h"
#include "enterprise/common/mek/value_constraint.h"
#include "enterprise/common/runtime/service_holder.h"
#include "enterprise/common/zar/objects_reader.h"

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

constexpr std::uint32_t kLinuxOs = 1;
constexpr std::uint32_t kX64Arch = 1;

// Through a handle, so that a missing property throws the handle's missing-unit error.
Common::Version ReadVersion(const std::shared_ptr<const Mek::View::Unit>& unit) {
  const Mek::ConstUnit version = Mek::ConstUnit(unit)[Dto::Update::VersionName()];
  return Common::Version(*Mek::Util::GetUnitValue<Common::String>(version.GetUnit()));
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

Zar::SynchronousDataStore MakeStoreClient(Vex::CommandBase& command) {
  const Runtime::ServiceHolder holder(command.GetActivityContext().GetHostServices());
  Zar::ObjectRegistry* objectRegistry = holder.GetObjectRegistry();
  return Zar::SynchronousDataStore(holder.GetPostOffice(), objectRegistry);
}

Core::EntryPoint MakeCallSite(Common::LineTag tag, const char* file, const char*,
                              std::uint32_t line) {
  Core::EntryPoint site;
  site.lineTag = tag;
  site.file = file;
  site.line = line;
  return site;
}

CurrentBuildInfo GetCurrentBuildInfo() {
  return {kLinuxOs, kX64Arch, Common::Version(26, 11, 43601, 0)};
}

std::unique_ptr<Dto::Update> FindNewerUpdate(Zar::SynchronousDataStore& store,
                                             const CurrentBuildInfo& current) {
  const Mek::Construction::UnitFactory& factory = store.GetObjectsFactory();
  Mek::MutableUnit pattern(Mek::MutableUnit::NewComposite{}, &factory);
  pattern.ApplyConstraint(std::make_unique<Mek::Detail::IsConstraint>(Dto::Update::TypeName()));
  pattern[Dto::Update::ArchName()].Put(factory.CreateDword(current.arch));
  pattern[Dto::Update::OSName()].Put(factory.CreateDword(current.os));

  std::vector<std::shared_ptr<const Mek::View::Unit>> reported;
  Zar::ObjectsReader<std::vector<std::shared_ptr<const Mek::View::Unit>>> reader(factory,
                                                                                 reported);
  store.Report(MakeCallSite(ERROR_LOCATION), Zar::ViewSpec{pattern.GetShared(), nullptr}, reader);
  return SelectNewerUpdate(reported, current, &factory);
}

std::unique_ptr<Dto::Update> SelectNewerUpdate(
    const std::vector<std::shared_ptr<const Mek::View::Unit>>& reported,
    const CurrentBuildInfo& current, const Mek::Construction::UnitFactory* factory) {
  if (reported.empty()) return nullptr;
  const std::shared_ptr<const Mek::View::Unit>* best = &reported.front();
  for (auto it = reported.begin() + 1; it != reported.end(); ++it) {
    if (ReadVersion(*best).Compare(ReadVersion(*it)) == -1) best = &*it;
  }
  auto update = std::make_unique<Dto::Update>(Mek::ObjectState(**best, factory));
  const Common::Version version(Common::StringFromUtf8(update->GetVersion().c_str()));
  if (version.Compare(current.version) != 1) return nullptr;
  return update;
}

}  // namespace AutoUpdate::Commands
