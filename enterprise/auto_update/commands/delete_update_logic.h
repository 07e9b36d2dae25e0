// The DeleteUpdate command: deletes the stored updates whose identity has the argument's
// "SequencedID".
#pragma once

#include <cstdint>
#include <memory>

#include "enterprise/auto_update/commands/common.h"
#include "enterprise/common/mek/unit_factory.h"

namespace AutoUpdate::Commands {

class DeleteUpdateLogic : public DeleteUpdate {
 public:
  // Logs the id, then one deletion by the pattern of ReadSequencedId's id.
  void RunLogic() override;
};

// The identity's "SequencedID". A missing one, one still marked "Nil" (never set) and one
// that is not a qword throw 0xFA0018 at the handle's path, the read error as sub-error
// where there is one: a deletion by the id 0 would remove every record stored without one.
std::uint64_t ReadSequencedId(const Dto::UpdateIdentity& identity);

// "Is" = "AutoUpdate::Dto::Update" and "ID"."SequencedID" = `id`, made with `factory`.
std::shared_ptr<Mek::Construction::Unit> MakeDeletionPattern(
    std::uint64_t id, const Mek::Construction::UnitFactory* factory);

}  // namespace AutoUpdate::Commands
