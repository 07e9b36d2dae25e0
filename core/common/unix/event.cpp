// Auto- and manual-reset events: waiter records queued oldest first, released one by one.
#define COMMON_SOURCE_NAME "event_unix"

#include "core/common/unix/event.h"

#include <pthread.h>

#include <cerrno>
#include <cstdint>

#include "core/common/assert.h"
#include "core/common/unix/deadline.h"

namespace Common {

// One wait, on the waiting thread's stack. Its own mutex orders the release by Set
// against the waiter's time-out, so a record is released at most once.
struct Event::Waiter {
  Waiter() noexcept { Detail::InitMonotonicCondition(&condition); }
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;
  ~Waiter() { pthread_cond_destroy(&condition); }

  pthread_cond_t condition;
  Mutex mutex;
  // The event that released the waiter, null while waiting, TimedOut() after giving up.
  const Event* wokenBy = nullptr;
  Waiter* previous = nullptr;
  Waiter* next = nullptr;
};

namespace {

const Event* TimedOut() noexcept {
  return reinterpret_cast<const Event*>(~static_cast<std::uintptr_t>(0));
}

// Holds the waiter's mutex; also when a cancellation unwinds the wait, which takes the
// mutex again before it unwinds.
class WaiterLock {
 public:
  explicit WaiterLock(Event::Waiter& waiter) noexcept : waiter_(waiter) { waiter_.mutex.Lock(); }
  WaiterLock(const WaiterLock&) = delete;
  WaiterLock& operator=(const WaiterLock&) = delete;
  ~WaiterLock() { waiter_.mutex.Unlock(); }

 private:
  Event::Waiter& waiter_;
};

// Not noexcept: the waits are cancellation points, and a thread ended in one unwinds
// through here.
const Event* WaitOnWaiter(Event::Waiter& waiter, std::uint32_t milliseconds) {
  const WaiterLock lock(waiter);
  if (milliseconds == Event::kInfinite) {
    while (waiter.wokenBy == nullptr) {
      const int res = pthread_cond_wait(&waiter.condition, waiter.mutex.GetNative());
      if (res != 0)
        AssertFailed("res == 0 || !\"pthread_cond_wait() failed\"", COMMON_SOURCE_NAME, 103);
    }
  } else {
    const timespec deadline = Detail::MonotonicDeadline(milliseconds);
    while (waiter.wokenBy == nullptr) {
      if (pthread_cond_timedwait(&waiter.condition, waiter.mutex.GetNative(), &deadline) ==
          ETIMEDOUT) {
        break;
      }
    }
    // A later Set skips this record and keeps its signal for the next waiter.
    if (waiter.wokenBy == nullptr) waiter.wokenBy = TimedOut();
  }
  return waiter.wokenBy;
}

}  // namespace

Event::Event(bool manualReset, bool initialState) noexcept
    : manualReset_(manualReset), signalled_(initialState) {}

Event::~Event() {
  guard_.Lock();
  if (first_ != nullptr) {
    AssertFailed(
        "EVENT_DATA.Waiters->empty() || !\"Destroying Event which is being Wait()'ed for\"",
        COMMON_SOURCE_NAME, 191);
    first_ = last_ = nullptr;
  }
  guard_.Unlock();
}

void Event::Set() noexcept {
  guard_.Lock();
  if (!signalled_) {
    signalled_ = true;
    for (Waiter* waiter = first_; waiter != nullptr; waiter = waiter->next) {
      waiter->mutex.Lock();
      const bool released = waiter->wokenBy == nullptr;
      if (released) {
        waiter->wokenBy = this;
        pthread_cond_signal(&waiter->condition);
      }
      waiter->mutex.Unlock();
      if (released && !manualReset_) {
        signalled_ = false;
        break;
      }
    }
  }
  guard_.Unlock();
}

// Takes the waiter out of the event's queue when the wait ends, also by cancellation, so
// that no later Set reaches a record that is gone.
class Event::QueuedWaiter {
 public:
  QueuedWaiter(Event& event, Waiter& waiter) noexcept : event_(event), waiter_(waiter) {}
  QueuedWaiter(const QueuedWaiter&) = delete;
  QueuedWaiter& operator=(const QueuedWaiter&) = delete;
  ~QueuedWaiter() {
    event_.guard_.Lock();
    (waiter_.previous != nullptr ? waiter_.previous->next : event_.first_) = waiter_.next;
    (waiter_.next != nullptr ? waiter_.next->previous : event_.last_) = waiter_.previous;
    event_.guard_.Unlock();
  }

 private:
  Event& event_;
  Waiter& waiter_;
};

bool Event::Wait(std::uint32_t milliseconds) {
  Waiter waiter;
  guard_.Lock();
  if (signalled_) {
    if (!manualReset_) signalled_ = false;
    guard_.Unlock();
    return true;
  }
  if (milliseconds == 0) {
    guard_.Unlock();
    return false;
  }
  waiter.previous = last_;
  (last_ != nullptr ? last_->next : first_) = &waiter;
  last_ = &waiter;
  const QueuedWaiter queued(*this, waiter);
  guard_.Unlock();

  const bool result = WaitOnWaiter(waiter, milliseconds) == this;
  if (milliseconds == kInfinite && !result) {
    AssertFailed("millisec != ~0U || result", COMMON_SOURCE_NAME, 273);
  }
  return result;
}

std::size_t Event::CountWaitersForTesting() noexcept {
  guard_.Lock();
  std::size_t count = 0;
  for (const Waiter* waiter = first_; waiter != nullptr; waiter = waiter->next) ++count;
  guard_.Unlock();
  return count;
}

}  // namespace Common
