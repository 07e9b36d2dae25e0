// The factory addons of the three update commands and their generated factories.
#define COMMON_SOURCE_NAME "enterprise/auto_update/commands/factory_addons"

#include "enterprise/auto_update/commands/factory_addons.h"

#include <string>

#include "enterprise/auto_update/commands/create_update_logic.h"
#include "enterprise/auto_update/commands/delete_update_logic.h"
#include "enterprise/auto_update/commands/run_update_logic.h"
#include "enterprise/auto_update/dto/update_records.h"
#include "enterprise/common/vex/command/foreign_exception.h"

namespace AutoUpdate::Commands {
namespace {

const std::string kQueueName = "default_queue";
const Common::String kBusinessCategory = u"Business";

constexpr std::int32_t kStoreCommandKind = 2;
constexpr std::int32_t kRunCommandKind = 0;

// A factory of Logic whose default argument is a default Record.
template <typename Logic, typename Record>
class GeneratedFactory : public Vex::Factories::Basic<Logic> {
 public:
  using Vex::Factories::Basic<Logic>::Basic;

  // The interface has no error to answer with: other exceptions leave as the Common::Error
  // they stand for, which the host knows.
  std::shared_ptr<Mek::View::Unit> CreateDefaultArgument() override {
    try {
      return std::shared_ptr<Mek::View::Unit>(Record(this->GetUnitFactory()).ExportUnit());
    } catch (const Common::Error&) {
      throw;
    } catch (...) {
      throw Vex::DescribeForeignException("CreateDefaultArgument");
    }
  }
};

class CreateUpdate_ZOLT_GEN_Factory final : public GeneratedFactory<CreateUpdateLogic, Dto::Update> {
 public:
  CreateUpdate_ZOLT_GEN_Factory()
      : GeneratedFactory({CreateUpdateTypeId(), kQueueName, kStoreCommandKind, kBusinessCategory}) {}
};

class DeleteUpdate_ZOLT_GEN_Factory final
    : public GeneratedFactory<DeleteUpdateLogic, Dto::UpdateIdentity> {
 public:
  DeleteUpdate_ZOLT_GEN_Factory()
      : GeneratedFactory({DeleteUpdateTypeId(), kQueueName, kStoreCommandKind, kBusinessCategory}) {}
};

class RunUpdate_ZOLT_GEN_Factory final : public GeneratedFactory<RunUpdateLogic, Dto::Empty> {
 public:
  RunUpdate_ZOLT_GEN_Factory()
      : GeneratedFactory({RunUpdateTypeId(), kQueueName, kRunCommandKind, Common::String()}) {}
};

}  // namespace

std::string CreateUpdateFactoryAddon::GetName() const { return "CreateUpdateFactoryAddOn"; }
std::unique_ptr<Vex::BaseCommandFactory> CreateUpdateFactoryAddon::CreateFactory() {
  return std::make_unique<CreateUpdate_ZOLT_GEN_Factory>();
}

std::string DeleteUpdateFactoryAddon::GetName() const { return "DeleteUpdateFactoryAddOn"; }
std::unique_ptr<Vex::BaseCommandFactory> DeleteUpdateFactoryAddon::CreateFactory() {
  return std::make_unique<DeleteUpdate_ZOLT_GEN_Factory>();
}

std::string RunUpdateFactoryAddon::GetName() const { return "RunUpdateFactoryAddOn"; }
std::unique_ptr<Vex::BaseCommandFactory> RunUpdateFactoryAddon::CreateFactory() {
  return std::make_unique<RunUpdate_ZOLT_GEN_Factory>();
}

}  // namespace AutoUpdate::Commands
