// The DeleteUpdate command.
#define COMMON_SOURCE_NAME "enterprise/auto_update/commands/delete_update_logic"

#include "enterprise/auto_update/commands/delete_update_logic.h"

#include "enterprise/common/mek/const_unit.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_constraint.h"
#include "enterprise/common/mek/value_getter.h"
#include "ext/include/logging/log"

namespace AutoUpdate::Commands {

std::uint64_t ReadSequencedId(const Dto::UpdateIdentity& identity) {
  const Mek::ConstUnit root(std::shared_ptr<const Mek::View::Unit>(identity.GetSharedBranch()));
  const Mek::ConstUnit id = root["SequencedID"];
  if (!id.Exists() || Mek::Util::HasTrait(id.GetUnit(), Mek::Name("Nil"))) {
    throw Mek::MakeFailedToConvertError(id.GetPath());
  }
  try {
    return Mek::Util::GetUnitValue<std::uint64_t>(id.GetUnit());
  } catch (const Common::Error& error) {
    throw Mek::MakeFailedToConvertError(id.GetPath(), error);
  }
}

std::shared_ptr<Mek::Construction::Unit> MakeDeletionPattern(
    std::uint64_t id, const Mek::Construction::UnitFactory* factory) {
  Mek::MutableUnit pattern(factory);
  pattern.ApplyConstraint(std::make_unique<Mek::Detail::IsConstraint>(Dto::Update::TypeName()));
  pattern["ID"]["SequencedID"].Put(factory->CreateQword(id));
  return pattern.GetShared();
}

void DeleteUpdateLogic::RunLogic() {
  const Zar::SynchronousDataStore store = MakeStoreClient(*this);
  const std::uint64_t id = ReadSequencedId(GetArgument());
  const std::shared_ptr<Mek::Construction::Unit> pattern =
      MakeDeletionPattern(id, &store.GetObjectsFactory());
  LogPrintf(nullptr, 2, "[AutoUpdate] DeleteUpdateLogic: %llu", static_cast<unsigned long long>(id));
  store.DeleteBySpec(MakeCallSite(ERROR_LOCATION), Zar::ViewSpec{pattern, nullptr});
}

}  // namespace AutoUpdate::Commands
