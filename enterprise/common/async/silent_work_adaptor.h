// A work item for the host's service that runs a callable and keeps data alive beside it.
#pragma once

#include <functional>
#include <utility>

#include "ext/include/jobpump/async_service.h"

namespace Async {

// Run calls the callable and succeeds; the data (as a rule a keep-alive of the object the
// callable works on) is released when the work is destroyed, after the callable has run.
template <typename Callable, typename Data>
class SilentWorkAdaptor final : public Work {
 public:
  SilentWorkAdaptor(Callable callable, Data data)
      : callable_(std::move(callable)), data_(std::move(data)) {}

  Common::Error Run() override {
    std::invoke(callable_);
    return Common::Success;
  }
  void Discard() override {}

 private:
  Callable callable_;
  Data data_;
};

}  // namespace Async
