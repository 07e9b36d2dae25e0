// An asynchronous lock with exclusive and shared captures, granted in arrival order.
//
// A caller asks for a capture with CaptureExclusive or CaptureShared, giving a holder and a
// handler; no thread ever blocks in the gateway. When the capture is granted, the holder
// receives a Gateway::Flag and then the handler is completed with success, inside the call
// when the capture is possible at once. Destroying the flag, or its Release, gives the
// capture back, and the waiting requests are then granted in the order they were made:
// an exclusive one alone, consecutive shared ones together. Cancelling a waiting request
// answers its handler at once with Async::Cancelled and leaves the holder empty. The
// caller's handler always runs in the thread environment of the thread that asked. A
// handler granted from the queue that blocks its thread hands the granting of the
// requests behind it to the host's service.
//
//   std::unique_ptr<Async::Gateway::Flag> flag;
//   std::shared_ptr<Async::Job> request = gateway.CaptureShared(flag, handler);
//   ...  // handler.Completed(Common::Success) has come: flag holds the capture
//   flag.reset();  // gives it back
#pragma once

#include <memory>

#include "core/common/non_copyable.h"
#include "enterprise/common/async/action.h"

namespace Async {

namespace Detail {
class GatewayLogic;
}  // namespace Detail

class Gateway : Common::NonCopyable {
 public:
  // A granted capture; the gateway's own implementation is its only one.
  class Flag : Common::NonCopyable {
   public:
    virtual ~Flag() = default;
    // Gives the capture back once; later calls, and the destructor after one, do nothing.
    virtual void Release() = 0;
  };

  // An open gateway.
  Gateway();
  // A gateway captured exclusively from the start; `flag` receives the capture (a flag it
  // held before is destroyed, and so released).
  explicit Gateway(std::unique_ptr<Flag>& flag);
  // Ends nothing: waiting requests are still granted as captures are given back.
  virtual ~Gateway();

  // `flag` must be empty and must stay valid until the request is granted or cancelled.
  // A holder that already holds a flag is refused: reported, answered at once with
  // Async::InvalidUse, nothing queued and the held flag kept. The job is the request.
  std::shared_ptr<Job> CaptureExclusive(std::unique_ptr<Flag>& flag, ActionHandler& handler);
  std::shared_ptr<Job> CaptureShared(std::unique_ptr<Flag>& flag, ActionHandler& handler);

 private:
  std::shared_ptr<Detail::GatewayLogic> logic_;
};

}  // namespace Async
