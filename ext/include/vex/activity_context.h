// The host's activity context of one command run, and who cancelled it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/common/error.h"
#include "core/common/guid.h"
#include "core/common/non_copyable.h"
#include "core/common/string.h"
#include "enterprise/common/mek/unit_fwd.h"
#include "ext/include/runtime/component_registry.h"
#include "ext/include/vex/cancel_handler.h"

namespace Vex {

class CancelInfo {
 public:
  virtual ~CancelInfo() = default;
  // When the cancel was asked for, in milliseconds of wall-clock time.
  virtual Common::Error GetCancelTime(std::uint64_t& timeMs) = 0;
  // The name is valid only when the result is empty.
  virtual Common::Error GetUserName(Common::String& userName) = 0;
};

// Seventeen operations; the plug-in calls the 1st, 5th and 12th to 16th. The units passed
// in are destroyed right after the call, so the host copies what it keeps.
class ActivityContext : Common::NonCopyable {
 public:
  virtual ~ActivityContext() = default;
  virtual void SetResult(const Mek::View::Unit& result) = 0;
  virtual Common::Guid GetActivityId() = 0;
  virtual Common::Guid GetParentActivityId() = 0;
  virtual Common::Guid GetInitiatorId() = 0;
  // Null without activity data; the string property
  // "{ABD33027-EF4E-487e-83C3-E632AD9F8B4B}" names the agent.
  virtual std::shared_ptr<const Mek::View::Unit> GetActivityData() = 0;
  virtual void SetProgress(std::uint32_t percent) = 0;
  virtual void SetStatusText(const Common::String& text) = 0;
  virtual void AddMessage(std::int32_t level, const Common::String& text) = 0;
  virtual Common::Error ReportPartialResult(const Mek::View::Unit& result) = 0;
  virtual void KeepAlive() = 0;
  virtual Common::String GetInitiatorName() = 0;
  // Borrowed, like everything the context gives.
  virtual Runtime::ComponentRegistry* GetHostServices() = 0;
  virtual CancelInfo* GetCancelInfo() = 0;
  // From then on a cancel of the activity calls handler.Cancel, on any thread.
  virtual Common::Error SetCancelHandler(CancelHandler& handler) = 0;
  // No cancel reaches the handler after this returns.
  virtual Common::Error ClearCancelHandler() = 0;
  virtual void SetSpecific(const Mek::View::Unit& specific) = 0;
  virtual std::shared_ptr<const Mek::View::Unit> GetInputData() = 0;
};

}  // namespace Vex
