// A thread's environment carried from the thread that asks for a result to the one that
// completes it.
//
// The host's service captures whatever makes up a thread's environment. A
// ThreadEnvironmentScope makes a captured environment current for its own lifetime and
// then reinstates the one it replaced; an EnvironmentPreservingHandler captures the
// environment of the thread that makes it and completes the handler it wraps inside that
// environment, on whichever thread the result arrives.
#pragma once

#include <memory>

#include "core/common/non_copyable.h"
#include "enterprise/common/async/action.h"
#include "ext/include/jobpump/async_service.h"

namespace Async {

// Used on one thread for its whole life. An empty environment changes nothing.
class ThreadEnvironmentScope : Common::NonCopyable {
 public:
  ThreadEnvironmentScope(ThreadEnvironmentProvider* provider,
                         std::shared_ptr<ThreadEnvironment> environment);
  ~ThreadEnvironmentScope();

 private:
  std::shared_ptr<ThreadEnvironment> environment_;
  std::shared_ptr<ThreadEnvironment> previous_;
};

// Without a service nothing is captured and the wrapped handler runs in the completing
// thread's own environment. The wrapped handler is borrowed.
class EnvironmentPreservingHandler : public ActionHandler {
 public:
  explicit EnvironmentPreservingHandler(ActionHandler& handler);

  void Completed(const Common::Error& result) override;

 private:
  ActionHandler& handler_;
  ThreadEnvironmentProvider* provider_ = nullptr;
  std::shared_ptr<ThreadEnvironment> environment_;
};

}  // namespace Async
