// Command execution: the run of a command in the host's activity context and its result.
#define COMMON_SOURCE_NAME "enterprise/common/vex/command/command"

#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "core/common/error_info.h"
#include "core/common/localized_text.h"
#include "core/common/string_utils.h"
#include "core/common/trace.h"
#include "core/common/trace_level_error.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/operation_description.h"
#include "enterprise/common/mek/const_data_accessor.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_getter.h"
#include "enterprise/common/runtime/service_holder.h"
#include "enterprise/common/vex/command/activity_context_stub.h"
#include "enterprise/common/vex/command/cancel_handler_scope.h"
#include "enterprise/common/vex/command/command_base.h"
#include "enterprise/common/vex/command/command_errors.h"
#include "enterprise/common/vex/command/foreign_exception.h"
#include "enterprise/common/vex/command/lock_batch.h"
#include "enterprise/common/vex/command/machine_links.h"

namespace Vex {
namespace {

constexpr char16_t kBusiness[] = u"Business";
constexpr char16_t kInfrastructural[] = u"Infrastructural";
constexpr std::int32_t kSpecificTraceLevel = 1;

using FailResultInfo = Common::ErrorInfo<Common::TextField<"CommandID">>;
using FailResultWithNameInfo =
    Common::ErrorInfo<Common::TextField<"CommandID">, Common::WideTextField<"AgentName">>;
using CancelledInfo = Common::ErrorInfo<Common::TextField<"CommandID">>;
using CancelledByUserInfo =
    Common::ErrorInfo<Common::TextField<"CommandID">, Common::WideTextField<"UserName">>;

Common::String Message(Common::MessageKey key, std::vector<Common::String> args) {
  const char16_t* pattern = Common::GetLocalizedText(key);
  return Common::SubstituteArgs(Common::String(pattern ? pattern : u""), std::move(args));
}

// The agent's name in the activity data; empty when the data names none or names it with
// something other than a string.
Common::String AgentNameOf(const Mek::View::Unit& data) {
  const Mek::ConstDataAccessor name =
      Mek::ConstDataAccessor(&data)[Mek::Name("{ABD33027-EF4E-487e-83C3-E632AD9F8B4B}")];
  if (!name.IsValid()) return {};
  const Common::String* text = Mek::Util::GetUnitValueOr<Common::String>(name.GetUnit(), nullptr);
  return text ? *text : Common::String();
}

}  // namespace

CommandBase::CommandBase()
    : context_(&GetActivityContextStub()),
      unitFactory_(Mek::GetInMemoryUnitFactory()),
      cancelHandler_(std::make_shared<CommandCancelHandler>(*this)) {
  cancelStack_.Push(*cancelHandler_);
}

CommandBase::~CommandBase() = default;

Common::String CommandBase::GetDescription() { return {}; }
std::shared_ptr<const Mek::View::Unit> CommandBase::GetSpecific() { return nullptr; }
std::shared_ptr<const Mek::View::Unit> CommandBase::GetInfoSpecific() { return nullptr; }
void CommandBase::DefineLinks(Runtime::LinkDefinition&) {}
void CommandBase::BeforeExecute() {}
bool CommandBase::IsBusiness() { return true; }
void CommandBase::CollectLocks(LockList&) {}
const Mek::Construction::UnitFactory* CommandBase::GetUnitFactory() { return unitFactory_; }
void CommandBase::OnCancel() {}

void CommandBase::AddCancellable(std::shared_ptr<CancellableItem> item) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(item));
}

Common::Error CommandBase::CommandCancelHandler::Cancel(const Common::Error&) {
  cancelled_.store(true, std::memory_order_release);
  try {
    std::vector<std::shared_ptr<CancellableItem>> items;
    {
      std::lock_guard lock(command_.mutex_);
      items.swap(command_.pending_);
    }
    for (const auto& item : items) item->Cancel();
    command_.OnCancel();
  } catch (const Common::Error& error) {
    return error;
  }
  return {};
}

Common::Error CommandBase::Execute(ActivityContext& context) {
  // Restores the caller's context on every exit, after the run's clean-up.
  struct ContextRestore {
    ActivityContext*& field;
    ActivityContext* outer;
    ~ContextRestore() { field = outer; }
  };
  Common::Error failure;
  {
    const ContextRestore restore{context_, std::exchange(context_, &context)};
    try {
      return Run(context);
    } catch (const Common::Error& error) {
      failure = error;
    } catch (...) {
      failure = DescribeForeignException("Execute");
    }
  }
  // Only now, with the batch gone: its pop waited for a cancel in progress.
  try {
    return ChooseResult(failure, context);
  } catch (const Common::Error& error) {
    failure.AddSubError(error);
  } catch (...) {
    failure.AddSubError(DescribeForeignException("Execute"));
  }
  return failure;
}

// Steps 2 to 8 of a run; the lock batch is destroyed before the scope on every exit.
Common::Error CommandBase::Run(ActivityContext& context) {
  BeforeExecute();
  if (std::shared_ptr<const Mek::View::Unit> specific = GetSpecific()) {
    context.SetSpecific(*PrepareSpecific(std::move(specific)));
  }
  PrepareLinks(context);
  const CancelHandlerScope scope(context, cancelStack_);
  const std::unique_ptr<LockBatch> batch = LockBatch::Create(*this);
  // The batch is cancelled before the command's handler is flagged: a lock granted in
  // answer to the cancel wakes this run while the cancel is still on its way down.
  if (batch->IsCancelled() || cancelHandler_->IsCancelled()) {
    return MakeCancelledResult(GetTypeId(), context);
  }
  const Common::Error result = Perform(context);
  if (!result.IsSuccess()) throw result;
  return result;
}

void CommandBase::PrepareLinks(ActivityContext& context) {
  const Runtime::ServiceHolder services(context.GetHostServices());
  auto* provider = services.GetService<Runtime::ConnectivityProvider>(
      Runtime::kConnectivityProviderId, Runtime::kConnectivityProviderKey,
      Runtime::kConnectivityProviderType);
  Detail::MachineLinkStorage storage(*provider);
  DefineLinks(storage);
  links_ = storage.GetLinks();
}

CommandInfo CommandBase::GetInfo() {
  CommandInfo info;
  info.typeId = GetTypeId();
  info.description = GetDescription();
  info.name = GetName();
  info.specific = PrepareSpecific(GetInfoSpecific());
  return info;
}

// A specific that carries its "Specific" already, or is no composite, is used as it is (the
// latter traced); otherwise a copy, or a new composite for none, gets the category.
std::shared_ptr<const Mek::View::Unit> CommandBase::PrepareSpecific(
    std::shared_ptr<const Mek::View::Unit> specific) {
  if (specific) {
    if (Mek::ConstDataAccessor(specific.get())[Mek::Name("Specific")].IsValid()) return specific;
    if (!Mek::Util::IsComposite(*specific)) {
      Common::TraceError(
          kSpecificTraceLevel,
          Common::MakeTraceLevelError(
              kSpecificNotComposite,
              Message(Common::MessageKey::VexSpecificNotComposite, {GetName()}).c_str(),
              ERROR_LOCATION_AT("ResetSpecific", __LINE__)));
      return specific;
    }
  }
  const Mek::Construction::UnitFactory& factory = *GetUnitFactory();
  std::unique_ptr<Mek::Construction::Unit> prepared =
      specific ? Mek::Util::CopyUnit(*specific, factory) : factory.CreateComposite();
  Mek::Util::AddProperty(*prepared, Mek::Name("Specific"),
                         factory.CreateString(IsBusiness() ? kBusiness : kInfrastructural),
                         factory);
  return prepared;
}

Common::Error CommandBase::ChooseResult(const Common::Error& failure, ActivityContext& context) {
  if (failure.Contains(kCommandCancelled)) return failure;
  if (cancelHandler_->IsCancelled()) {
    Common::Error cancelled = MakeCancelledResult(GetTypeId(), context);
    cancelled.AddSubError(failure);
    return cancelled;
  }
  if (failure.Contains(kPassedOnFailure) || failure.Contains(kPassedOnFailureToo)) return failure;
  return MakeFailResult(failure, context);
}

Common::Error CommandBase::MakeFailResult(const Common::Error& failure, ActivityContext& context) {
  const Common::String message = Message(Common::MessageKey::VexCommandFailed, {GetDescription()});
  const std::string id = Common::GuidToString(GetTypeId());
  Common::Error result;
  if (const std::shared_ptr<const Mek::View::Unit> data = context.GetActivityData()) {
    const Common::String agent = AgentNameOf(*data);
    result =
        FailResultWithNameInfo::Make(kCommandFailed, message.c_str(), id.c_str(), agent.c_str(),
                                     ERROR_LOCATION_AT("MakeFailResultWithName", __LINE__));
  } else {
    result = FailResultInfo::Make(kCommandFailed, message.c_str(), id.c_str(),
                                  ERROR_LOCATION_AT("MakeFailResult", __LINE__));
  }
  result.AddSubError(failure);
  return result;
}

Common::Error MakeCancelledResult(const Common::Guid& typeId, ActivityContext& context) {
  const std::string id = Common::GuidToString(typeId);
  Common::String userName;
  CancelInfo* info = context.GetCancelInfo();
  if (info != nullptr && info->GetUserName(userName).IsSuccess()) {
    const Common::String message =
        Message(Common::MessageKey::VexCommandCancelledByUser, {userName});
    return CancelledByUserInfo::Make(kCommandCancelledByUser, message.c_str(), id.c_str(),
                                     userName.c_str(),
                                     ERROR_LOCATION_AT("MakeCancelledResult", __LINE__));
  }
  return CancelledInfo::Make(kCommandCancelled,
                             Message(Common::MessageKey::VexCommandCancelled, {}).c_str(),
                             id.c_str(), ERROR_LOCATION_AT("MakeCancelledResult", __LINE__));
}

}  // namespace Vex
