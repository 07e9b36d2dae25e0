// The activity context a command sees outside a run.
#include "enterprise/common/vex/command/activity_context_stub.h"

#include "enterprise/common/vex/utils/not_supported_yet.h"

namespace Vex {

void ActivityContextStub::SetResult(const Mek::View::Unit&) {}
Common::Guid ActivityContextStub::GetActivityId() { return {}; }
Common::Guid ActivityContextStub::GetParentActivityId() { return {}; }
Common::Guid ActivityContextStub::GetInitiatorId() { return {}; }
std::shared_ptr<const Mek::View::Unit> ActivityContextStub::GetActivityData() { return nullptr; }
void ActivityContextStub::SetProgress(std::uint32_t) {}
void ActivityContextStub::SetStatusText(const Common::String&) {}
void ActivityContextStub::AddMessage(std::int32_t, const Common::String&) {}
Common::Error ActivityContextStub::ReportPartialResult(const Mek::View::Unit&) {
  return MakeNotSupportedYetError();
}
void ActivityContextStub::KeepAlive() {}
Common::String ActivityContextStub::GetInitiatorName() { throw MakeNotSupportedYetError(); }
Runtime::ComponentRegistry* ActivityContextStub::GetHostServices() {
  throw MakeNotSupportedYetError();
}
CancelInfo* ActivityContextStub::GetCancelInfo() { throw MakeNotSupportedYetError(); }
Common::Error ActivityContextStub::SetCancelHandler(CancelHandler&) {
  return MakeNotSupportedYetError();
}
Common::Error ActivityContextStub::ClearCancelHandler() { return MakeNotSupportedYetError(); }
void ActivityContextStub::SetSpecific(const Mek::View::Unit&) {}
std::shared_ptr<const Mek::View::Unit> ActivityContextStub::GetInputData() { return nullptr; }

ActivityContextStub& GetActivityContextStub() {
  static ActivityContextStub stub;
  return stub;
}

}  // namespace Vex
