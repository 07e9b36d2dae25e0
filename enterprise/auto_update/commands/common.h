// The command interfaces of the three update commands: their type ids, names and
// descriptions over the command layer's typed commands; and what this build is and which
// stored update is newer than it.
//
// A logic class derives from one of them and adds RunLogic, which reads GetArgument(); the
// command layer does the rest. All three run as business commands.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/common/guid.h"
#include "core/common/string.h"
#include "core/common/version.h"
#include "enterprise/auto_update/dto/update_records.h"
#include "enterprise/common/vex/command/typified_command.h"
#include "enterprise/common/zar/synchronous_data_store.h"
#include "ext/include/core/entry_point.h"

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

// The store client over the object registry and the post office of the command's host
// services, asked in this order; a missing one throws the service holder's error.
Zar::SynchronousDataStore MakeStoreClient(Vex::CommandBase& command);

// The call site of a store request, from ERROR_LOCATION; no byte buffer.
Core::EntryPoint MakeCallSite(Common::LineTag tag, const char* file, const char* function,
                              std::uint32_t line);

// This build: the platform codes stored update records are selected by, and the version a
// record must exceed.
struct CurrentBuildInfo {
  std::uint32_t os;
  std::uint32_t arch;
  Common::Version version;
};

CurrentBuildInfo GetCurrentBuildInfo();

// The record among the reported units (in report order) with the greatest "Version", the
// first of equal ones, when it is strictly newer than `current`; else null. The record is
// built over a deep copy made with `factory` and the default error handler. Versions are
// read as digits only: a text such as "-1" is no version and never newer. A missing or
// non-text "Version" throws the plain-object model's error.
// One report of the stored updates for the current platform ("Is", "OS" and "Arch"), and
// SelectNewerUpdate over them with the store's objects factory. Failures are thrown.
std::unique_ptr<Dto::Update> FindNewerUpdate(Zar::SynchronousDataStore& store,
                                             const CurrentBuildInfo& current);

std::unique_ptr<Dto::Update> SelectNewerUpdate(
    const std::vector<std::shared_ptr<const Mek::View::Unit>>& reported,
    const CurrentBuildInfo& current, const Mek::Construction::UnitFactory* factory);

}  // namespace AutoUpdate::Commands
