// Recursive lock for which all-zero memory is a free lock; a semaphore only under contention.
#pragma once

#include <atomic>
#include <cstdint>

namespace Common {

// The uncontended path is one atomic add and a fence, with no system call and no
// allocation. A semaphore is created when a second thread has to wait and is freed only
// by Destroy (or the destructor), by the last thread that holds the lock after it.
class LightweightMutex {
 public:
  constexpr LightweightMutex() noexcept = default;
  LightweightMutex(const LightweightMutex&) = delete;
  LightweightMutex& operator=(const LightweightMutex&) = delete;
  ~LightweightMutex() { Destroy(); }

  void Lock() noexcept;
  // Only by the owner.
  void Unlock() noexcept;
  // From now on every acquisition frees the semaphore when no other thread waits.
  void Destroy() noexcept;

  void lock() noexcept { Lock(); }
  void unlock() noexcept { Unlock(); }

  // Lock calls not yet matched, waiters included, for tests that must know who queues.
  std::int64_t GetLockCountForTesting() const noexcept { return lockCount_.load(); }

  // The contention semaphore; opaque.
  struct Semaphore;

 private:
  Semaphore* GetSemaphore(bool mayWait) noexcept;
  void ReleaseSemaphoreIfIdle() noexcept;

  // Lock calls not yet matched by Unlock over all threads, waiters included.
  std::atomic<std::int64_t> lockCount_{0};
  // Recursion depth and thread of the owner; touched only by the owner.
  std::int64_t depth_ = 0;
  std::atomic<std::uint64_t> owner_{0};
  // Null while none exists; kReleasing while the owner is releasing it.
  std::atomic<Semaphore*> semaphore_{nullptr};
  std::atomic<bool> releasing_{false};
};

namespace Detail {

// Contention semaphores installed and destroyed so far in this process.
struct LightweightMutexCounts {
  std::uint64_t created;
  std::uint64_t destroyed;
};
LightweightMutexCounts GetLightweightMutexCounts() noexcept;

}  // namespace Detail
}  // namespace Common
