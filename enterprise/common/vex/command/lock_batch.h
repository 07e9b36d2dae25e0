// The locks of one command run: collected, acquired one at a time in name order, held, and
// released in reverse order.
#pragma once

#include <atomic>
#include <memory>
#include <set>
#include <vector>

#include "enterprise/common/async/job_control.h"
#include "enterprise/common/vex/command/command_base.h"
#include "ext/include/locking/lock_manager.h"

namespace Vex {

// Sits on the command's cancel-handler stack for its whole life, above the command's own
// handler, so that a cancel stops a pending acquisition first. The pending set and the
// held list belong to the thread of Execute; a cancel touches only the job control.
class CommandBase::LockBatch final : public LockList, public CancelHandler {
 public:
  // The batch of a run with every lock that the command declares held: the lock manager
  // (component 527) is required whether or not the command declares locks. Throws what
  // failed; the batch is then gone and nothing is held.
  static std::unique_ptr<LockBatch> Create(CommandBase& command);

  LockBatch(Locking::LockManager& manager, CancelHandlerStack& stack) noexcept
      : manager_(manager), stack_(stack) {}
  // Pops itself and releases what it holds.
  ~LockBatch() override;

  void Add(const LockRequest& request) override;
  // Cancels the acquisition in progress, or the next one; the reason is not used.
  Common::Error Cancel(const Common::Error& reason) override;
  // Whether a cancel reached the batch. Set before the acquisition is cancelled, so that a
  // run woken by a lock granted in answer to that cancel sees it, while the cancel has yet
  // to reach the command's own handler.
  bool IsCancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }

 private:
  // Compares names as UTF-16 code units; a prefix comes first.
  struct NameOrder {
    bool operator()(const std::shared_ptr<Locking::Lock>& left,
                    const std::shared_ptr<Locking::Lock>& right) const {
      return left->GetName() < right->GetName();
    }
  };

  void Push();
  void AcquireAll();
  // Releases the last acquired first; a failure is traced and the others are released.
  void ReleaseAll() noexcept;

  Locking::LockManager& manager_;
  CancelHandlerStack& stack_;
  bool pushed_ = false;
  std::set<std::shared_ptr<Locking::Lock>, NameOrder> pending_;
  std::vector<std::shared_ptr<Locking::HeldLock>> held_;
  Async::JobControl control_;
  std::atomic<bool> cancelled_{false};
};

namespace Detail {

// Called on the cancelling thread once a batch's Cancel has cancelled the acquisition in
// progress, before the cancel goes on to the handlers below the batch, where a test can
// hold the canceller.
using BatchCancelHook = void (*)();
// Installs `hook` (null for none) and answers the one it replaces.
BatchCancelHook SetBatchCancelHookForTesting(BatchCancelHook hook) noexcept;

}  // namespace Detail

}  // namespace Vex
