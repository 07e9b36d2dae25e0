// The factory of every command type.
#define COMMON_SOURCE_NAME "enterprise/common/vex/command/base_factory"

#include "enterprise/common/vex/command/base_factory.h"

#include <utility>

#include "core/common/localized_text.h"
#include "core/common/string_utils.h"
#include "core/common/trace_level_error.h"
#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/nesting_limit.h"
#include "enterprise/common/runtime/service_holder.h"
#include "enterprise/common/vex/command/command_errors.h"
#include "enterprise/common/vex/command/foreign_exception.h"

namespace Vex {
namespace {

constexpr char16_t kBusinessCategory[] = u"Business";

Common::Error MakeNotCreatedError(const Common::Guid& typeId, const Common::Error& failure) {
  Common::String id;
  Common::ConvertUtf8ToUtf16(id, Common::GuidToString(typeId).c_str());
  const char16_t* pattern = Common::GetLocalizedText(Common::MessageKey::VexCommandNotCreated);
  const Common::String message =
      Common::SubstituteArgs(Common::String(pattern ? pattern : u""), {id});
  Common::Error error = Common::MakeTraceLevelError(kCommandNotCreated, message.c_str(),
                                                    ERROR_LOCATION_AT("CreateCommand", __LINE__));
  error.AddSubError(failure);
  return error;
}

}  // namespace

BaseCommandFactory::BaseCommandFactory(const FactoryDescriptor& descriptor)
    : id_(descriptor.Id),
      queueName_(descriptor.QueueName),
      kind_(descriptor.Kind),
      category_(descriptor.Category) {}

Common::Error BaseCommandFactory::CreateCommand(const Mek::View::Unit& argument,
                                                std::unique_ptr<Command>& command) {
  try {
    if (std::unique_ptr<PublicCommand> logic = CreateLogic()) {
      // A host may give no unit factory: that refuses the command instead of copying
      // through null.
      const Mek::Construction::UnitFactory* factory = GetUnitFactory();
      // The host's argument is bounded in depth before the recursive copy.
      Mek::Detail::EnsureNestingWithinLimit(argument, ERROR_LOCATION_AT("CreateCommand", __LINE__));
      logic->SetArgument(Mek::Util::CopyUnit(argument, Mek::Util::CheckUnitFactory(factory)),
                         factory);
      command = std::move(logic);
    } else {
      command = CreateCommandObject(argument);
    }
    return {};
  } catch (const Common::Error& failure) {
    return MakeNotCreatedError(id_, failure);
  } catch (...) {
    return MakeNotCreatedError(id_, DescribeForeignException("CreateCommand"));
  }
}

bool BaseCommandFactory::IsBusiness() { return category_ == kBusinessCategory; }

const Mek::Construction::UnitFactory* BaseCommandFactory::GetUnitFactory() const {
  return Runtime::ServiceHolder(services_).GetUnitFactory();
}

}  // namespace Vex
