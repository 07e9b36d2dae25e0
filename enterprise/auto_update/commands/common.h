// The command interfaces of the three update commands: their type ids, names and
// descriptions over the command layer's typed commands.
//
// A logic class derives from one of them and adds RunLogic, which reads GetArgument(); the
// command layer does the rest. All three run as business commands.
#pragma once

#include "core/common/guid.h"
#include "core/common/string.h"
#include "enterprise/auto_update/dto/update_records.h"
#include "enterprise/common/vex/command/typified_command.h"

namespace AutoUpdate::Commands {

// The type ids, also copied into the factories' descriptors.
const Common::Guid& CreateUpdateTypeId();
const Common::Guid& DeleteUpdateTypeId();
const Common::Guid& RunUpdateTypeId();

// Stores the record, or updates the stored one with its key.
class CreateUpdate : public virtual Vex::TypifiedCommand<Dto::Update, void> {
 public:
  Common::Guid GetTypeId() override;
  Common::String GetDescription() override;
  Common::String GetName() override;
};

// Deletes the stored records whose identity carries the argument's "SequencedID".
class DeleteUpdate : public virtual Vex::TypifiedCommand<Dto::UpdateIdentity, void> {
 public:
  Common::Guid GetTypeId() override;
  Common::String GetDescription() override;
  Common::String GetName() override;
};

// Waits for a newer update for this platform and starts its installer.
class RunUpdate : public virtual Vex::TypifiedCommand<Dto::Empty, void> {
 public:
  Common::Guid GetTypeId() override;
  Common::String GetDescription() override;
  Common::String GetName() override;
};

}  // namespace AutoUpdate::Commands
