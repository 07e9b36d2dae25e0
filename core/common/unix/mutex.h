// Recursive mutex that lives as a plain value and is usable as a constant-initialised global.
#pragma once

#include <pthread.h>

namespace Common {

// Exactly one platform mutex of the recursive kind, put in place by the platform's static
// initialiser, so a global Mutex works from the first static initialiser on. No copy,
// no try-lock, no timed lock. lock()/unlock() make it usable with std::lock_guard.
class Mutex {
 public:
  constexpr Mutex() noexcept : native_(PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP) {}
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  ~Mutex();

  // Blocks until owned; re-entrant for the owner.
  void Lock() noexcept;
  // Releases one level; an unlock by a thread that does not own it is reported.
  void Unlock() noexcept;

  void lock() noexcept { Lock(); }
  void unlock() noexcept { Unlock(); }

  pthread_mutex_t* GetNative() noexcept { return &native_; }

 private:
  pthread_mutex_t native_;
};

}  // namespace Common
