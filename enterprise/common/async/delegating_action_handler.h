// A handler that forwards a transformed result to another handler.
#pragma once

#include "enterprise/common/async/action.h"

namespace Async {

// Unusable until SetHandler names the delegate; SetHandler may change it later.
class DelegatingActionHandler : public ActionHandler {
 public:
  void SetHandler(ActionHandler* handler) noexcept { handler_ = handler; }

  // A Common::Error thrown by TransformResult is forwarded with the received result as its
  // cause.
  void Completed(const Common::Error& result) override;

 protected:
  virtual Common::Error TransformResult(const Common::Error& result) { return result; }

 private:
  ActionHandler* handler_ = nullptr;
};

}  // namespace Async
