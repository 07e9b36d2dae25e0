// An action that completes inline on every other perform and on a thread of the host's
// service otherwise, so that a chain's loops hop between threads and overlap.
#pragma once

#include <atomic>
#include <memory>

#include "enterprise/common/async/action.h"
#include "enterprise/common/async/service.h"

namespace AsyncTest {

class AlternatingPoolAction : public Async::Action {
 public:
  std::shared_ptr<Async::Job> Perform(Async::ActionHandler& handler) override {
    if (performs.fetch_add(1) % 2 == 0) {
      handler.Completed(Common::Success);
      return nullptr;
    }
    return Async::GetService()->Perform(work_, handler);
  }

  std::atomic<int> performs{0};

 private:
  // Stateless, so one work serves every perform; it outlives them all.
  class SucceedingWork : public Async::Work {
   public:
    Common::Error Run() override { return Common::Success; }
    void Discard() override {}
  };
  SucceedingWork work_;
};

}  // namespace AsyncTest
