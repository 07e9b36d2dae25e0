// The activity context a command sees outside a run.
#pragma once

#include "ext/include/vex/activity_context.h"

namespace Vex {

// Harmless answers, or the NotSupportedYet error (0x1350002) where an answer would have to
// come from a host: returned by the 9th, 14th and 15th operations, thrown by the 11th, 12th
// and 13th.
class ActivityContextStub final : public ActivityContext {
 public:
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
  CancelInfo* GetCancelInfo() override;
  Common::Error SetCancelHandler(CancelHandler& handler) override;
  Common::Error ClearCancelHandler() override;
  void SetSpecific(const Mek::View::Unit& specific) override;
  std::shared_ptr<const Mek::View::Unit> GetInputData() override;
};

// The one instance of the process, made on first use and kept until exit.
ActivityContextStub& GetActivityContextStub();

}  // namespace Vex
