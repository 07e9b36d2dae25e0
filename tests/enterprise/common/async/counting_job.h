// A job written as a step chain over its own members: each step performs the same action
// again until the count of steps is reached.
#pragma once

#include "enterprise/common/async/error.h"
#include "enterprise/common/async/job_composition.h"

namespace AsyncTest {

class CountingJob : public Async::JobComposition<CountingJob> {
 public:
  CountingJob(Async::ActionHandler& handler, Async::Action& action, int steps)
      : action_(action), steps_(steps) {
    Steps().Initialize(handler, nullptr, this);
    Continuation().Bind(&CountingJob::Next);
    Steps().PerformStep(action_, &Continuation());
  }

  // Step actions performed so far.
  int performed = 1;

 private:
  Common::Error Next() {
    if (performed == steps_) return Async::StepsFinished::Get();
    ++performed;
    Steps().PerformStep(action_, &Continuation());
    return Common::Success;
  }

  Async::Action& action_;
  const int steps_;
};

}  // namespace AsyncTest
