// A thread's environment carried from the thread that asks to the one that completes.
#include "enterprise/common/async/thread_environment.h"

#include <utility>

#include "enterprise/common/async/service.h"

namespace Async {

ThreadEnvironmentScope::ThreadEnvironmentScope(ThreadEnvironmentProvider* provider,
                                               std::shared_ptr<ThreadEnvironment> environment)
    : environment_(std::move(environment)) {
  if (!environment_) return;
  if (provider != nullptr) previous_ = provider->Capture();
  environment_->Apply();
}

ThreadEnvironmentScope::~ThreadEnvironmentScope() {
  if (!environment_) return;
  environment_->End();
  if (previous_) previous_->Reinstate();
}

EnvironmentPreservingHandler::EnvironmentPreservingHandler(ActionHandler& handler)
    : handler_(handler) {
  if (Service* service = GetService()) provider_ = service->GetThreadEnvironment();
  if (provider_ != nullptr) environment_ = provider_->Capture();
}

void EnvironmentPreservingHandler::Completed(const Common::Error& result) {
  ThreadEnvironmentScope scope(provider_, environment_);
  handler_.Completed(result);
}

}  // namespace Async
