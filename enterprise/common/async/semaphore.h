// A limit on how many actions run at once, with the actions beyond it queued in order.
//
// Bind wraps an action; performing the bound action starts the wrapped one at once while
// fewer than the count run, and queues it otherwise. Nobody blocks: a queued action is
// started by the thread whose completion frees a unit, in the thread environment of the
// thread that performed it. A completion that arrives inside its own start leaves the
// next start to the loop that started it, so a chain of synchronous completions never
// nests. Cancelling a queued job answers its handler at once with Async::Cancelled and
// frees no unit; cancelling a started one cancels the wrapped action. A count of 0 means
// no limit.
//
//   Async::Semaphore one;  // count 1: bound actions run strictly one after another
//   std::unique_ptr<Async::Action> bound = one.Bind(std::move(action));
//   control.Perform(*bound, handler, nullptr);
#pragma once

#include <cstdint>
#include <memory>

#include "core/common/non_copyable.h"
#include "enterprise/common/async/action.h"

namespace Async {

namespace Detail {
class SemaphoreLogic;
}  // namespace Detail

class Semaphore : Common::NonCopyable {
 public:
  explicit Semaphore(std::uint32_t count = 1);
  // Ends nothing: queued jobs still start as units free up.
  ~Semaphore();

  // A bound action is performed once; performing it again completes the handler with
  // Async::InvalidUse and returns no job.
  std::unique_ptr<Action> Bind(std::unique_ptr<Action> action);

  // The jobs that hold a unit; a snapshot for tests.
  std::uint32_t GetRunningCountForTesting() const;

 private:
  std::shared_ptr<Detail::SemaphoreLogic> logic_;
};

}  // namespace Async
