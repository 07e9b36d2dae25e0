// Auto- and manual-reset events: waiter records queued oldest first, released one by one.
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

const Event* WaitOnWaiter(Event::Waiter& waiter, std::uint32_t milliseconds) noexcept {
  waiter.mutex.Lock();
  if (milliseconds == Event::kInfinite) {
    while (waiter.wokenBy == nullptr) {
      const int res = pthread_cond_wait(&waiter.condition, waiter.mutex.GetNative());
      if (res != 0) AssertFailed("res == 0 || !\"pthread_cond_wait() failed\"", __FILE__, 103);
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
  const Event* wokenBy = waiter.wokenBy;
  waiter.mutex.Unlock();
  return wokenBy;
}

}  // namespace

Event::Event(bool manualReset, bool initialState) noexcept
    : manualReset_(manualReset), signalled_(initialState) {}

Event::~Event() {
  guard_.Lock();
  if (first_ != nullptr) {
    AssertFailed(
        "EVENT_DATA.Waiters->empty() || !\"Destroying Event which is being Wait()'ed for\"",
        __FILE__, 191);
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

bool Event::Wait(std::uint32_t milliseconds) noexcept {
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
  guard_.Unlock();

  const bool result = WaitOnWaiter(waiter, milliseconds) == this;
  if (milliseconds == kInfinite && !result) {
    AssertFailed("millisec != ~0U || result", __FILE__, 273);
  }

  guard_.Lock();
  (waiter.previous != nullptr ? waiter.previous->next : first_) = waiter.next;
  (waiter.next != nullptr ? waiter.next->previous : last_) = waiter.previous;
  guard_.Unlock();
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
