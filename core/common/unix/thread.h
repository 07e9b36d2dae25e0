// Threads that run one function with an argument, and sleeping and thread ids.
#pragma once

#include <pthread.h>

#include <cstdint>

namespace Common {

// The interface of a thread.
class ThreadAccessor {
 public:
  virtual ~ThreadAccessor() = default;

  // Waits until the thread has ended and releases its system resources.
  virtual void Wait() = 0;
  // The same with a limit; false when it ran out (the thread may be waited for again) and
  // for a thread that never started.
  virtual bool Wait(std::uint32_t milliseconds) = 0;
  // Ends the thread at its next cancellation point and waits for it.
  virtual void Terminate() = 0;
  // The platform handle, 0 before the start, after a failed start and after a wait.
  virtual pthread_t GetHandle() = 0;
  // Priority levels 0 (lowest) to 3 (highest) within the thread's scheduling policy.
  virtual void SetPriority(int level) = 0;
  virtual int GetPriority() = 0;
  // The function's result, -1 while there is none.
  virtual std::int32_t GetExitCode() = 0;
};

namespace Detail {

struct ThreadData;

// The scheduling priority for level 0..3 within [min, max]; other levels keep `current`.
int PriorityForLevel(int level, int min, int max, int current) noexcept;
// The level 0..3 that a priority within [min, max] reads as.
int LevelForPriority(int priority, int min, int max) noexcept;

// Threads are created through this function (pthread_create's signature), so that tests can
// make creation fail; null restores pthread_create. Returns the previous one.
using ThreadCreateFunction = int (*)(pthread_t* handle, const pthread_attr_t* attributes,
                                     void* (*body)(void*), void* argument);
ThreadCreateFunction SetThreadCreatorForTesting(ThreadCreateFunction create) noexcept;

}  // namespace Detail

// Starts at construction with every signal blocked. Wait must be called before the object
// is destroyed; otherwise the destruction is reported and the thread is detached.
// Terminate uses deferred cancellation: the thread ends at its next cancellation point
// (a sleep, a wait, a blocking read), unwinding its stack; the thread function must
// therefore not be noexcept nor swallow the unwinding with catch (...).
class Thread final : public ThreadAccessor {
 public:
  using Function = std::int32_t (*)(void* argument);

  Thread(Function function, void* argument);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() override;

  void Wait() override;
  bool Wait(std::uint32_t milliseconds) override;
  void Terminate() override;
  pthread_t GetHandle() override;
  void SetPriority(int level) override;
  int GetPriority() override;
  std::int32_t GetExitCode() override;

 private:
  Detail::ThreadData* data_;
};

// Sleeps at least that long, resuming after interruptions.
void Sleep(std::uint32_t milliseconds);

// The platform's identifier of the calling thread; never 0.
std::uint64_t GetCurrentThreadId() noexcept;

}  // namespace Common
