// Auto- or manual-reset event with millisecond waits, waking the oldest waiter first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/common/unix/mutex.h"

namespace Common {

// An auto-reset event hands each Set to one waiter (or keeps it for the next Wait); a
// manual-reset event, once set, stays set. Waits measure time on the monotonic clock.
class Event {
 public:
  static constexpr std::uint32_t kInfinite = ~0U;

  Event(bool manualReset, bool initialState) noexcept;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  // Destroying an event that is waited for is reported.
  ~Event();

  void Set() noexcept;
  // True when the event was signalled for this caller; 0 only tests, kInfinite has no limit.
  // A cancellation point: a thread ended here by Thread::Terminate leaves the queue.
  bool Wait(std::uint32_t milliseconds = kInfinite);

  // Threads queued in Wait right now, for tests that must know a waiter is in place.
  std::size_t CountWaitersForTesting() noexcept;

  struct Waiter;

 private:
  class QueuedWaiter;

  Mutex guard_;
  // Oldest waiter first; the records live on the waiting threads' stacks.
  Waiter* first_ = nullptr;
  Waiter* last_ = nullptr;
  bool manualReset_;
  bool signalled_;
};

}  // namespace Common
