// One lock acquisition from the host's lock manager as an action of the job framework.
//
// Perform asks the lock for an acquisition and returns it as a job that cancels it; the
// host later calls the acquirer exactly once, from any thread, and that call completes the
// action's handler: with an empty result once the held lock is in the caller's place, or
// with 0x1350040 wrapping the host's failure.
#pragma once

#include <memory>

#include "enterprise/common/async/action.h"
#include "ext/include/locking/lock_manager.h"

namespace Vex {

class AcquireLock final : public Async::Action {
 public:
  // `place` receives the held lock; it stays the caller's and must outlive the action's
  // completion.
  AcquireLock(std::shared_ptr<Locking::Lock> lock, std::shared_ptr<Locking::HeldLock>* place)
      : lock_(std::move(lock)), place_(place) {}

  std::shared_ptr<Async::Job> Perform(Async::ActionHandler& handler) override;

 private:
  std::shared_ptr<Locking::Lock> lock_;
  std::shared_ptr<Locking::HeldLock>* place_;
};

}  // namespace Vex
