// Host side: the lock manager (component 527), with the controls the tests set.
//
// Locks of one name are granted one holder at a time, first come first served. Every answer
// to an acquirer is given on the manager's worker thread, exactly once per acquisition: a
// cancelled acquisition that still waits is answered with OnError, one already granted or
// refused is not answered again. The event log records, in order, what the plug-in asked
// for and what it was answered ("create a", "details a x", "acquire a", "acquired a",
// "refused a", "cancel a", "release a").
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ext/include/locking/lock_manager.h"

namespace HostAgent {

// The error of a refused or cancelled acquisition, and of a failing held lock.
inline constexpr std::uint32_t kLockFailure = 0x80040001;
inline constexpr std::uint32_t kLockCancelled = 0x80040002;

class LockManager : public Locking::LockManager {
 public:
  LockManager();
  LockManager(const LockManager&) = delete;
  LockManager& operator=(const LockManager&) = delete;
  // Answers what is still queued, then stops the worker.
  ~LockManager() override;

  std::shared_ptr<Locking::Lock> CreateLock(const Common::String& resource) override;

  // Controls.
  // The `n`-th Acquire from now on (1 for the next) is answered with OnError(text, a
  // kLockFailure error).
  void RefuseAcquisition(std::size_t n, Common::String text);
  // Held locks of that name throw kLockFailure from Release (the lock stays held) or from
  // GetName.
  void FailRelease(const Common::String& name);
  void FailGetName(const Common::String& name);
  // The same with a std::runtime_error, which a host may throw as well.
  void FailReleaseForeign(const Common::String& name);
  void FailGetNameForeign(const Common::String& name);
  // CreateLock answers null for that name, as a broken host may.
  void CreateNoLock(const Common::String& name);
  // From now on a cancelled acquisition that still waits is granted instead of refused.
  void GrantCancelledAcquisitions();
  // Answers the last acquirer of `name` once more, on the calling thread, with OnAcquired
  // and then OnError, as a host that breaks its contract does; the acquirer is kept from
  // its acquisition on.
  void AnswerAgain(const Common::String& name);
  // Takes the lock for the test as another activity would, or null when it is taken.
  std::shared_ptr<Locking::HeldLock> Hold(const Common::String& name);
  // Blocks until `count` acquisitions of `name` wait behind its holder; false only after a
  // time-out that only a failure reaches.
  bool WaitForWaiting(const Common::String& name, std::size_t count);
  // Whether the lock of that name is held now.
  bool IsHeld(const Common::String& name);

  std::vector<std::string> GetEvents() const;

  struct Request;
  class LockImpl;
  class HeldLockImpl;
  class AcquisitionImpl;

  // Used by the lock objects.
  std::shared_ptr<Locking::Acquisition> Acquire(const Common::String& name,
                                                std::shared_ptr<Locking::Acquirer> acquirer);
  void Cancel(const std::shared_ptr<Request>& request);
  void Release(const Common::String& name);
  void CheckGetName(const Common::String& name);
  void Record(const std::string& event);

 private:
  // Under mutex_: hands the lock to the request and queues its answer.
  void Grant(const std::shared_ptr<Request>& request);
  void Post(std::function<void()> answer);
  void Work();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
  std::size_t acquisitions_ = 0;
  std::map<std::size_t, Common::String> refusals_;
  std::vector<Common::String> failingReleases_;
  std::vector<Common::String> failingNames_;
  std::vector<Common::String> foreignReleases_;
  std::vector<Common::String> foreignNames_;
  std::vector<Common::String> missingLocks_;
  bool grantCancelled_ = false;
  std::map<Common::String, std::shared_ptr<Locking::Acquirer>> lastAcquirers_;
  std::map<Common::String, bool> held_;
  std::map<Common::String, std::deque<std::shared_ptr<Request>>> waiting_;
  std::deque<std::function<void()>> answers_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace HostAgent
