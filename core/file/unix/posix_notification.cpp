// The process's poller of watched POSIX directories: one thread visiting them in a ring.
#define COMMON_SOURCE_NAME "core/file/unix/posixsp"

#include "core/file/unix/posix_notification.h"

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/common/assert.h"
#include "core/common/time_ms.h"
#include "core/common/unix/deadline.h"
#include "core/file/unix/posix_dir.h"
#include "core/include/file/file_error.h"

dir_notification::~dir_notification() = default;

namespace Detail {

struct Notification {
  // The watched path is the record's own, so that a resumed watch outlives the object that
  // made it.
  std::string path;
  // Counted: the record holds one reference on its subscriber until it is replaced or the record
  // is freed.
  dir_notification* subscriber = nullptr;
  // 0 and -1 until the first poll, 0 and -2 while the directory cannot be examined.
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = -1;
  bool inRing = false;
  // The watching object's reference and one for each temporary object alive.
  std::uint32_t references = 1;
  Notification* previous = nullptr;
  Notification* next = nullptr;
};

namespace {

// Both markers are negative and so cannot equal the nanoseconds of a real time stamp, which run
// from 0 to 999999999.
constexpr std::int64_t kNotSeen = -1;
// A directory that disappears counts as one change; while it stays away the stored pair matches
// and nothing more is reported, and its return is a change again.
constexpr std::int64_t kStatFailed = -2;

// Everything here is guarded by `mutex`.
struct Poller {
  Poller() noexcept {
    Common::Detail::InitMonotonicCondition(&condition);
    Common::Detail::InitMonotonicCondition(&pollsCondition);
  }
  ~Poller();

  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t condition;
  // Separate from `condition`, so that a signal meant for the polling thread cannot be used up by
  // a caller waiting for polls.
  pthread_cond_t pollsCondition;
  bool started = false;
  pthread_t thread{};
  bool stop = false;
  bool paused = false;
  std::uint64_t polls = 0;
  // The record to be polled next; null exactly while the ring is empty.
  Notification* current = nullptr;
  std::uint32_t count = 0;
};

Poller& GetPoller() noexcept {
  static Poller poller;
  return poller;
}

class Lock {
 public:
  explicit Lock(Poller& poller) noexcept : mutex_(poller.mutex) { pthread_mutex_lock(&mutex_); }
  ~Lock() { pthread_mutex_unlock(&mutex_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  pthread_mutex_t& mutex_;
};

void InsertNotification(Poller& poller, Notification* record) noexcept {
  if (record->inRing) return;
  record->inRing = true;
  ++poller.count;
  if (poller.current == nullptr) {
    record->previous = record->next = record;
    poller.current = record;
    // On an empty ring the thread sleeps without a time limit and has to be woken. Later records
    // need no signal, as the thread reaches them on its timed round.
    pthread_cond_signal(&poller.condition);
    return;
  }
  // Just before the cursor: polled last in the current round.
  Notification* successor = poller.current;
  record->next = successor;
  record->previous = successor->previous;
  successor->previous->next = record;
  successor->previous = record;
}

// The record must be in the ring. If the cursor stands on it, the cursor moves on to the next
// record, or becomes null when this was the only one.
void RemoveNotification(Poller& poller, Notification* record) noexcept {
  record->inRing = false;
  --poller.count;
  if (record->next == record) {
    poller.current = nullptr;
  } else {
    record->previous->next = record->next;
    record->next->previous = record->previous;
    if (poller.current == record) poller.current = record->next;
  }
  record->previous = record->next = nullptr;
}

// Drops one reference on the record (mutex held); the last one frees it. Answers the
// subscriber reference that the caller is to drop after unlocking, or null.
dir_notification* DropRecordReference(Poller& poller, Notification* record) noexcept {
  if (--record->references != 0) return nullptr;
  if (record->inRing) RemoveNotification(poller, record);
  // Read before the record is freed at the end of this function.
  dir_notification* subscriber = record->subscriber;
  std::unique_ptr<Notification> owned(record);
  return subscriber;
}

// A signal or a spurious wake-up may end the wait early; the next poll then merely comes sooner.
// The mutex is free while waiting.
void WaitFor(Poller& poller, std::uint32_t milliseconds) noexcept {
  const timespec deadline = Common::Detail::MonotonicDeadline(milliseconds);
  pthread_cond_timedwait(&poller.condition, &poller.mutex, &deadline);
}

// Reports a changed record to its subscriber (mutex held on entry and on return).
void Report(Poller& poller, Notification* record) noexcept {
  // The callback runs unlocked, and meanwhile another thread may replace the subscriber or drop
  // the record. The extra references, taken while the mutex is still held, keep both alive until
  // the callback is done.
  ++record->references;
  dir_notification* subscriber = record->subscriber;
  subscriber->AddRef();
  // The callback may enable or resume a watch, which locks this same mutex; holding it here would
  // deadlock.
  pthread_mutex_unlock(&poller.mutex);
  {
    // Shares the record, taking over the reference taken above.
    posix_dir temporary(record->path, record);
    subscriber->OnDirChanged(temporary);
    subscriber->Release();
  }
  pthread_mutex_lock(&poller.mutex);
}

void* NotificationThread(void*) {
  Poller& poller = GetPoller();
  pthread_mutex_lock(&poller.mutex);
  while (!poller.stop) {
    if (poller.current == nullptr || poller.paused) {
      pthread_cond_wait(&poller.condition, &poller.mutex);
      continue;
    }
    Notification* record = poller.current;
    // Moved on before the poll, so the round continues behind this record even if it is taken out
    // below. With a single record, `next` is the record itself.
    poller.current = record->next;
    struct stat status {};
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = kStatFailed;
    // Follows symbolic links, unlike an lstat. The directory's modification time moves when
    // entries are added, removed or renamed, not when the contents of a file in it change.
    if (stat(record->path.c_str(), &status) == 0) {
      seconds = status.st_mtim.tv_sec;
      nanoseconds = status.st_mtim.tv_nsec;
    }
    const bool firstPoll = record->nanoseconds == kNotSeen;
    const bool changed = seconds != record->seconds || nanoseconds != record->nanoseconds;
    // Stored before the report, so the same change is not reported twice. What happens while the
    // record is out of the ring still differs from this pair and shows at the first poll after a
    // resume.
    record->seconds = seconds;
    record->nanoseconds = nanoseconds;
    ++poller.polls;
    pthread_cond_broadcast(&poller.pollsCondition);
    if (changed && !firstPoll) {
      // Each watch reports once: the record stays out of the ring until it is enabled or resumed
      // again.
      RemoveNotification(poller, record);
      Report(poller, record);
      // The mutex was free during the report, so `stop` and the ring may have changed, and the
      // record may be gone; it is not touched from here on.
      if (poller.stop) break;
      if (poller.current == nullptr) continue;
    }
    WaitFor(poller, NotificationPeriodMs(poller.count));
  }
  pthread_mutex_unlock(&poller.mutex);
  return nullptr;
}

Poller::~Poller() {
  pthread_t joined{};
  {
    Lock lock(*this);
    if (!started) return;
    if (current != nullptr)
      Common::AssertFailed("CurrentNotification == 0", COMMON_SOURCE_NAME, 202);
    if (count != 0) Common::AssertFailed("NotificationCount == 0", COMMON_SOURCE_NAME, 203);
    // Set under the mutex, so the thread either sees it before it waits or is woken by the signal.
    stop = true;
    started = false;
    joined = thread;
    pthread_cond_signal(&condition);
  }
  // Joined without the lock, because the thread needs the mutex to leave its wait and finish.
  if (pthread_join(joined, nullptr) != 0) Common::AssertFailed("!res", COMMON_SOURCE_NAME, 213);
}

}  // namespace

std::uint32_t NotificationPeriodMs(std::uint32_t count) noexcept {
  // Up to ten records share one second: 1 gives 1000 ms between polls, 4 give 250 ms. Beyond that
  // the floor of 100 ms holds and the round gets longer, 2 seconds for 20 records.
  return std::max<std::uint32_t>(100, 1000 / std::max<std::uint32_t>(count, 1));
}

// A null subscriber gives up the caller's reference and clears `record`; an existing record gets
// the new subscriber and returns to the ring; otherwise a record is made, and the thread with it
// if none runs yet.
Common::Error EnableNotification(Notification*& record, const std::string& path,
                                 dir_notification* subscriber) noexcept {
  Poller& poller = GetPoller();
  dir_notification* released = nullptr;
  {
    Lock lock(poller);
    if (subscriber == nullptr) {
      if (record != nullptr) released = DropRecordReference(poller, record);
      record = nullptr;
    } else if (record != nullptr) {
      // Referenced before the old one is released, so passing the present subscriber again does
      // not destroy it.
      subscriber->AddRef();
      released = std::exchange(record->subscriber, subscriber);
      InsertNotification(poller, record);
    } else {
      if (!poller.started) {
        // The new thread blocks on the mutex held here until the first record is in the ring. If
        // it cannot be created, no reference has been taken and `record` stays null.
        if (pthread_create(&poller.thread, nullptr, NotificationThread, nullptr) != 0) {
          return MakeFileError(FileErrorCode::OpenFailed,
                               ERROR_LOCATION_AT("EnableNotification", 1226));
        }
        poller.started = true;
      }
      auto made = std::make_unique<Notification>();
      made->path = path;
      subscriber->AddRef();
      made->subscriber = subscriber;
      record = made.release();
      InsertNotification(poller, record);
    }
  }
  // The subscriber's destructor may do anything, so it runs without the lock.
  if (released != nullptr) released->Release();
  return Common::Error();
}

void ResumeNotification(Notification* record) noexcept {
  if (record == nullptr) return;
  Poller& poller = GetPoller();
  Lock lock(poller);
  InsertNotification(poller, record);
}

void PausePollingForTesting(bool paused) noexcept {
  Poller& poller = GetPoller();
  Lock lock(poller);
  poller.paused = paused;
  pthread_cond_signal(&poller.condition);
}

std::uint64_t GetPollCountForTesting() noexcept {
  Poller& poller = GetPoller();
  Lock lock(poller);
  return poller.polls;
}

bool WaitForPollsForTesting(std::uint64_t count, std::uint32_t milliseconds) noexcept {
  Poller& poller = GetPoller();
  Lock lock(poller);
  // Fixed once, so repeated wake-ups do not extend the wait. `count` is compared with the total of
  // polls since the start, not with those made during this call.
  const timespec deadline = Common::Detail::MonotonicDeadline(milliseconds);
  while (poller.polls < count) {
    if (pthread_cond_timedwait(&poller.pollsCondition, &poller.mutex, &deadline) != 0) {
      return poller.polls >= count;
    }
  }
  return true;
}

}  // namespace Detail
