// Host side: the activity context of one command run.
#include "host/agent/activity_context.h"

#include <thread>
#include <utility>

namespace HostAgent {

class ActivityContext::CancelInfoImpl final : public Vex::CancelInfo {
 public:
  explicit CancelInfoImpl(ActivityContext& context) : context_(context) {}

  Common::Error GetCancelTime(std::uint64_t& timeMs) override {
    context_.Log("GetCancelTime");
    timeMs = 0;
    return {};
  }
  Common::Error GetUserName(Common::String& userName) override {
    context_.Log("GetUserName");
    if (fail) return Common::Error(kContextFailure, "no user name", ERROR_LOCATION);
    userName = name;
    return {};
  }

  Common::String name;
  bool fail = false;

 private:
  ActivityContext& context_;
};

ActivityContext::ActivityContext(Runtime::ComponentRegistry* services)
    : services_(services), cancelInfo_(std::make_unique<CancelInfoImpl>(*this)) {}

ActivityContext::~ActivityContext() = default;

void ActivityContext::Log(const char* name) {
  std::lock_guard lock(logMutex_);
  calls_.emplace_back(name);
}

void ActivityContext::SetResult(const Mek::View::Unit& result) {
  Log("SetResult");
  if (onResult) onResult(result);
}

Common::Guid ActivityContext::GetActivityId() {
  Log("GetActivityId");
  return {};
}

Common::Guid ActivityContext::GetParentActivityId() {
  Log("GetParentActivityId");
  return {};
}

Common::Guid ActivityContext::GetInitiatorId() {
  Log("GetInitiatorId");
  return {};
}

std::shared_ptr<const Mek::View::Unit> ActivityContext::GetActivityData() {
  Log("GetActivityData");
  return activityData_;
}

void ActivityContext::SetProgress(std::uint32_t) { Log("SetProgress"); }

void ActivityContext::SetStatusText(const Common::String&) { Log("SetStatusText"); }

void ActivityContext::AddMessage(std::int32_t, const Common::String&) { Log("AddMessage"); }

Common::Error ActivityContext::ReportPartialResult(const Mek::View::Unit&) {
  Log("ReportPartialResult");
  return {};
}

void ActivityContext::KeepAlive() { Log("KeepAlive"); }

Common::String ActivityContext::GetInitiatorName() {
  Log("GetInitiatorName");
  return {};
}

Runtime::ComponentRegistry* ActivityContext::GetHostServices() {
  Log("GetHostServices");
  return services_;
}

Vex::CancelInfo* ActivityContext::GetCancelInfo() {
  Log("GetCancelInfo");
  if (onCancelInfo) onCancelInfo();
  return cancelInfo_.get();
}

Common::Error ActivityContext::SetCancelHandler(Vex::CancelHandler& handler) {
  Log("SetCancelHandler");
  if (failSetCancelHandler_) {
    return Common::Error(kContextFailure, "the handler is refused", ERROR_LOCATION);
  }
  {
    std::lock_guard lock(cancelMutex_);
    handler_ = &handler;
  }
  if (onCancelHandler) onCancelHandler();
  return {};
}

Common::Error ActivityContext::ClearCancelHandler() {
  Log("ClearCancelHandler");
  if (failClearCancelHandler_) {
    return Common::Error(kContextFailure, "the handler stays", ERROR_LOCATION);
  }
  std::lock_guard lock(cancelMutex_);
  handler_ = nullptr;
  return {};
}

void ActivityContext::SetSpecific(const Mek::View::Unit& specific) {
  Log("SetSpecific");
  if (onSpecific) onSpecific(specific);
}

std::shared_ptr<const Mek::View::Unit> ActivityContext::GetInputData() {
  Log("GetInputData");
  return nullptr;
}

void ActivityContext::SetUserName(Common::String name) {
  cancelInfo_->name = std::move(name);
  cancelInfo_->fail = false;
}

void ActivityContext::FailGetUserName() { cancelInfo_->fail = true; }

void ActivityContext::SetActivityData(std::shared_ptr<const Mek::View::Unit> data) {
  activityData_ = std::move(data);
}

void ActivityContext::FailSetCancelHandler() { failSetCancelHandler_ = true; }

void ActivityContext::FailClearCancelHandler() { failClearCancelHandler_ = true; }

Common::Error ActivityContext::CancelActivity(const Common::Error& reason) {
  Common::Error answer;
  std::thread canceller([&] {
    std::lock_guard lock(cancelMutex_);
    answer = handler_ != nullptr
                 ? handler_->Cancel(reason)
                 : Common::Error(kContextFailure, "no cancel handler", ERROR_LOCATION);
  });
  canceller.join();
  return answer;
}

bool ActivityContext::HasCancelHandler() {
  std::lock_guard lock(cancelMutex_);
  return handler_ != nullptr;
}

std::vector<std::string> ActivityContext::GetCalls() const {
  std::lock_guard lock(logMutex_);
  return calls_;
}

void ActivityContext::ClearCalls() {
  std::lock_guard lock(logMutex_);
  calls_.clear();
}

}  // namespace HostAgent
