// A one-shot listener for the next tick of the host service's metronome.
//
// Start performs the metronome's wait under a job control; the tick completes it with
// success and the listener calls OnTick. Stop cancels a running wait and returns once its
// completion has run, so OnTick never runs after Stop returns. A listener is started at
// most once in its life.
#pragma once

#include <cstdint>

#include "enterprise/common/async/job_control.h"
#include "ext/include/jobpump/async_service.h"

namespace Async {

class MetronomeListener : public ActionHandler {
 public:
  static constexpr std::uintptr_t StateIdle = 0;
  static constexpr std::uintptr_t StateWorking = 1;
  static constexpr std::uintptr_t StateStopped = 2;

  MetronomeListener() = default;
  // The control must be idle: a started listener is stopped first.
  ~MetronomeListener() override = default;

  // False, after an assertion report, when the listener was started before.
  bool Start(Metronome& metronome);
  // Returns when no wait of this listener runs any more; on the owner's thread.
  void Stop();
  void Completed(const Common::Error& result) override;

 protected:
  // Called on the metronome's thread after a tick; must not wait for the thread that
  // calls Stop. The result is the listener's to ignore.
  virtual bool OnTick() = 0;

 private:
  JobControl control_;
  // StateIdle, StateWorking, StateStopped, or the address of the event a Stop waits on.
  std::uintptr_t state_ = StateIdle;
};

}  // namespace Async
