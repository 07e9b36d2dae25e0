// A synchronization callback that hands pending work to the host's service before its
// thread blocks, or when a metronome tick passes while the work waits.
#pragma once

#include <memory>

#include "enterprise/common/async/metronome.h"
#include "enterprise/common/async/synchronization_callback.h"
#include "ext/include/jobpump/async_service.h"

namespace Async {

// Derived classes say whether work should leave the thread now and hand it out; they stop
// the metronome (StopMetronome) in their destructors, before the fork is destroyed.
class SynchronizationFork : public ScopedSynchronizationCallback, public MetronomeListener {
 public:
  // Runs a forked work on the service and keeps itself alive until it is completed.
  class ForkJob : public ActionHandler {
   public:
    explicit ForkJob(std::unique_ptr<Work> work) noexcept : work_(std::move(work)) {}
    void Completed(const Common::Error& result) override;

   private:
    friend class SynchronizationFork;
    std::unique_ptr<Work> work_;
    std::shared_ptr<ForkJob> self_;
    JobControl control_;
  };

  SynchronizationFork() = default;

  // Always false, so that outer callbacks are asked too.
  bool Synchronize(void* argument) override;
  bool OnTick() override;

  // Takes `work` and true when a service runs it; leaves it with the caller otherwise.
  static bool Fork(std::unique_ptr<Work>& work);
  void StartMetronome();
  void StopMetronome() { Stop(); }

 protected:
  virtual bool ShouldFork() = 0;
  virtual std::unique_ptr<Work> TakeWork() = 0;
};

}  // namespace Async
