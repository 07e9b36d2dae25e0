// The base of every command: one Execute and one GetInfo for all, and the hooks a command
// fills.
//
// A command derives (through Vex::TypifiedCommand) from Vex::CommandBase, which is a virtual
// base everywhere, so one object holds one of it. Execute binds the host's activity context
// for the run, hands the host the command's specific, collects its links, registers its
// cancel-handler stack with the context, takes its locks and calls Perform; whatever
// happens, it releases the locks, withdraws the handler and restores the previous context
// before it returns one result. The command's own cancel handler sits at the bottom of the
// stack for the object's life; once cancelled, the object stays cancelled.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "core/common/error.h"
#include "core/common/guid.h"
#include "core/common/string.h"
#include "core/common/unix/mutex.h"
#include "enterprise/common/mek/unit_fwd.h"
#include "enterprise/common/runtime/host_service_accessor.h"
#include "enterprise/common/runtime/link_definition.h"
#include "enterprise/common/vex/command/cancel_handler_stack.h"
#include "enterprise/common/vex/command/lock_list.h"
#include "ext/include/vex/command.h"

namespace Vex {

// What a command cancels with itself; nothing of the plug-in registers one.
class CancellableItem {
 public:
  virtual ~CancellableItem() = default;
  virtual void Cancel() = 0;
};

class CommandBase : public virtual Command {
 public:
  using LinkMap = std::map<Common::String, std::shared_ptr<Runtime::HostServiceAccessor>>;

  CommandBase();
  ~CommandBase() override;

  Common::Error Execute(ActivityContext& context) override;
  CommandInfo GetInfo() override;

  virtual Common::String GetName() = 0;
  // The command type's id, also the CommandID of its results.
  virtual Common::Guid GetTypeId() = 0;
  // Empty by default; the {0} of the failure result's message.
  virtual Common::String GetDescription();
  // Both null by default: no specific.
  virtual std::shared_ptr<const Mek::View::Unit> GetSpecific();
  virtual std::shared_ptr<const Mek::View::Unit> GetInfoSpecific();
  // The work, run once the locks are held; a failure is the run's failure.
  virtual Common::Error Perform(ActivityContext& context) = 0;
  virtual void DefineLinks(Runtime::LinkDefinition& links);
  virtual void BeforeExecute();
  // Whether the specific's category is "Business" (true) or "Infrastructural".
  virtual bool IsBusiness();
  virtual void CollectLocks(LockList& locks);
  virtual const Mek::Construction::UnitFactory* GetUnitFactory();
  // Called once per cancel, on the cancelling thread.
  virtual void OnCancel();

  // The host's context while Execute runs, the stub outside it.
  ActivityContext& GetActivityContext() const { return *context_; }
  // The links of the last run, by the keys their definition returned.
  const LinkMap& GetLinks() const { return links_; }

  class CommandCancelHandler;
  class LockBatch;

 protected:
  // Cancelled, in the order added, when the command is cancelled.
  void AddCancellable(std::shared_ptr<CancellableItem> item);

 private:
  Common::Error Run(ActivityContext& context);
  void PrepareLinks(ActivityContext& context);
  // The specific with its category (see the implementation for the three cases).
  std::shared_ptr<const Mek::View::Unit> PrepareSpecific(
      std::shared_ptr<const Mek::View::Unit> specific);
  Common::Error ChooseResult(const Common::Error& failure, ActivityContext& context);
  Common::Error MakeFailResult(const Common::Error& failure, ActivityContext& context);

  ActivityContext* context_;
  LinkMap links_;
  const Mek::Construction::UnitFactory* unitFactory_;
  std::shared_ptr<CommandCancelHandler> cancelHandler_;
  CancelHandlerStack cancelStack_;
  Common::Mutex mutex_;
  std::vector<std::shared_ptr<CancellableItem>> pending_;
};

// The bottom of every command's stack: flags the command as cancelled, cancels its pending
// items outside the command's mutex and calls OnCancel.
class CommandBase::CommandCancelHandler final : public CancelHandler {
 public:
  explicit CommandCancelHandler(CommandBase& command) : command_(command) {}

  // The reason is not used; a Common::Error thrown on the way is the answer.
  Common::Error Cancel(const Common::Error& reason) override;
  // Written by the cancelling thread, read by the running one.
  bool IsCancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }

 private:
  CommandBase& command_;
  std::atomic<bool> cancelled_{false};
};

// The cancel result of a command of type `typeId`: 0x135005E naming the user the context's
// cancel information gives (also an empty name), or 0x1350032 when it gives none.
Common::Error MakeCancelledResult(const Common::Guid& typeId, ActivityContext& context);

}  // namespace Vex
