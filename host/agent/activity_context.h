// Host side: the activity context of one command run, with the controls the tests set.
//
// Every operation the plug-in calls is written to the call log by name; the cancel
// information's GetUserName is logged as well. CancelActivity cancels on a thread of its
// own under the mutex that ClearCancelHandler takes, so that no cancel reaches a handler
// after ClearCancelHandler has returned, as the host promises.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ext/include/vex/activity_context.h"

namespace HostAgent {

// What the stand-in fails its own operations with when a test asks for a failure.
inline constexpr std::uint32_t kContextFailure = 0x80004005;

class ActivityContext final : public Vex::ActivityContext {
 public:
  // `services` is what GetHostServices answers; borrowed.
  explicit ActivityContext(Runtime::ComponentRegistry* services);
  ~ActivityContext() override;

  void SetResult(const Mek::View::Unit& result) override;
  Common::Guid GetActivityId() override;
  Common::Guid GetParentActivityId() override;
  Common::Guid GetInitiatorId() override;
  std::shared_ptr<const Mek::View::Unit> GetActivityData() override;
  void SetProgress(std::uint32_t percent) override;
  void SetStatusText(const Common::String& text) override;
  void AddMessage(std::int32_t level, const Common::String& text) override;
  Common::Error ReportPartialResult(const Mek::View::Unit& result) override;
  void KeepAlive() override;
  Common::String GetInitiatorName() override;
  Runtime::ComponentRegistry* GetHostServices() override;
  Vex::CancelInfo* GetCancelInfo() override;
  Common::Error SetCancelHandler(Vex::CancelHandler& handler) override;
  Common::Error ClearCancelHandler() override;
  void SetSpecific(const Mek::View::Unit& specific) override;
  std::shared_ptr<const Mek::View::Unit> GetInputData() override;

  // Controls, set before the run.
  // GetUserName answers this name (empty at first) with an empty error.
  void SetUserName(Common::String name);
  // GetUserName fails with kContextFailure.
  void FailGetUserName();
  void SetActivityData(std::shared_ptr<const Mek::View::Unit> data);
  // SetCancelHandler or ClearCancelHandler returns kContextFailure (and keeps nothing).
  void FailSetCancelHandler();
  void FailClearCancelHandler();
  // Called inside SetResult and SetSpecific with the unit, which lives only for the call.
  std::function<void(const Mek::View::Unit&)> onResult;
  std::function<void(const Mek::View::Unit&)> onSpecific;
  // Called once SetCancelHandler has kept a handler, so that a cancel can wait for one.
  std::function<void()> onCancelHandler;
  // Called inside GetCancelInfo, on the caller's thread.
  std::function<void()> onCancelInfo;

  // Cancels the activity as the host does, from another thread; returns once that thread
  // is done, with the handler's answer, or kContextFailure when no handler was set.
  Common::Error CancelActivity(const Common::Error& reason);
  bool HasCancelHandler();

  // The names of the operations called so far, in call order.
  std::vector<std::string> GetCalls() const;
  void ClearCalls();

 private:
  class CancelInfoImpl;

  void Log(const char* name);

  Runtime::ComponentRegistry* services_;
  std::unique_ptr<CancelInfoImpl> cancelInfo_;
  mutable std::mutex logMutex_;
  std::vector<std::string> calls_;
  std::shared_ptr<const Mek::View::Unit> activityData_;
  bool failSetCancelHandler_ = false;
  bool failClearCancelHandler_ = false;
  // Held for the whole of a cancel and by ClearCancelHandler.
  std::mutex cancelMutex_;
  Vex::CancelHandler* handler_ = nullptr;
};

}  // namespace HostAgent
