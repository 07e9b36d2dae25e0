// Threads over pthreads: start with signals blocked, waits, deferred termination, priorities.
#define COMMON_SOURCE_NAME "thread_unix"

#include "core/common/unix/thread.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "core/common/assert.h"
#include "core/common/unix/deadline.h"

namespace Common {
namespace Detail {

// Shared by the object and the running thread; whoever lets go last destroys it.
struct ThreadData {
  pthread_t handle = 0;
  // Guards `finished` and the priority calls.
  pthread_mutex_t guard = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t finishedSignal;
  std::atomic<std::uint64_t> references{2};
  Thread::Function function;
  void* argument;
  std::atomic<std::int32_t> exitCode{-1};
  bool finished = false;
};

int PriorityForLevel(int level, int min, int max, int current) noexcept {
  const int mid = (min + max) / 2;
  switch (level) {
    case 0:
      return min;
    case 1:
      return mid - 1;
    case 2:
      return mid;
    case 3:
      return max;
    default:
      return current;
  }
}

int LevelForPriority(int priority, int min, int max) noexcept {
  const int mid = (min + max) / 2;
  if (priority <= min) return 0;
  if (priority < mid) return 1;
  if (priority >= max) return 3;
  return 2;
}

namespace {

constinit std::atomic<ThreadCreateFunction> g_createThread{&pthread_create};

}  // namespace

ThreadCreateFunction SetThreadCreatorForTesting(ThreadCreateFunction create) noexcept {
  return g_createThread.exchange(create ? create : &pthread_create);
}

}  // namespace Detail

namespace {

using Detail::ThreadData;

// The record of the Common::Thread running on this thread, if any.
thread_local ThreadData* t_currentThread = nullptr;

void Release(ThreadData* data) {
  if (data->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  pthread_cond_destroy(&data->finishedSignal);
  pthread_mutex_destroy(&data->guard);
  const std::unique_ptr<ThreadData> owned(data);
}

// Runs when the function returns and also when cancellation or a self-termination unwinds
// the thread, so the thread always lets go of its reference.
class FinishOnExit {
 public:
  explicit FinishOnExit(ThreadData* data) : data_(data) {}
  FinishOnExit(const FinishOnExit&) = delete;
  FinishOnExit& operator=(const FinishOnExit&) = delete;
  ~FinishOnExit() {
    pthread_mutex_lock(&data_->guard);
    data_->finished = true;
    pthread_cond_broadcast(&data_->finishedSignal);
    pthread_mutex_unlock(&data_->guard);
    t_currentThread = nullptr;
    Release(data_);
  }

 private:
  ThreadData* data_;
};

void* RunThread(void* raw) {
  auto* data = static_cast<ThreadData*>(raw);
  t_currentThread = data;
  pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, nullptr);
  const FinishOnExit finish(data);
  const std::int32_t result = data->function(data->argument);
  data->exitCode.store(result, std::memory_order_release);
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(result));
}

class GuardLock {
 public:
  explicit GuardLock(ThreadData* data) : data_(data) { pthread_mutex_lock(&data_->guard); }
  GuardLock(const GuardLock&) = delete;
  GuardLock& operator=(const GuardLock&) = delete;
  ~GuardLock() { pthread_mutex_unlock(&data_->guard); }

 private:
  ThreadData* data_;
};

}  // namespace

Thread::Thread(Function function, void* argument) {
  auto data = std::make_unique<ThreadData>();
  data->function = function;
  data->argument = argument;
  Detail::InitMonotonicCondition(&data->finishedSignal);
  data_ = data.release();

  // The new thread inherits the mask, so asynchronous signals stay off it.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pthread_t handle = 0;
  const int created = Detail::g_createThread.load()(&handle, nullptr, &RunThread, data_);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  GuardLock lock(data_);
  if (created != 0) {
    AssertFailed("!\"pthread_create failed\"", COMMON_SOURCE_NAME, 115);
    // The reference the thread would have held; the object behaves as never started.
    data_->references.fetch_sub(1, std::memory_order_acq_rel);
    return;
  }
  data_->handle = handle;
}

Thread::~Thread() {
  {
    GuardLock lock(data_);
    if (data_->handle != 0) {
      AssertFailed("!Data->Handle && \"Wait() not called for destroying thread.\"",
                   COMMON_SOURCE_NAME, 126);
      pthread_detach(data_->handle);
      data_->handle = 0;
    }
  }
  Release(data_);
}

void Thread::Wait() {
  if (t_currentThread == data_) {
    AssertFailed("Data->Handle != pthread_self()", COMMON_SOURCE_NAME, 163);
    return;
  }
  pthread_t handle;
  {
    GuardLock lock(data_);
    handle = data_->handle;
  }
  if (handle == 0) return;
  pthread_join(handle, nullptr);
  GuardLock lock(data_);
  data_->handle = 0;
}

bool Thread::Wait(std::uint32_t milliseconds) {
  {
    GuardLock lock(data_);
    // Without a handle the thread was waited for already (finished), or it never started and
    // nothing will ever finish it.
    if (data_->handle == 0) return data_->finished;
    const timespec deadline = Detail::MonotonicDeadline(milliseconds);
    while (!data_->finished) {
      const int waited = pthread_cond_timedwait(&data_->finishedSignal, &data_->guard, &deadline);
      if (waited == ETIMEDOUT) break;
    }
    if (!data_->finished) return false;
  }
  Wait();
  return true;
}

void Thread::Terminate() {
  // Checked before the handle: the thread may run before its creator stored the handle.
  if (t_currentThread == data_) {
    // Unwinds through FinishOnExit, which marks the end and lets go of this thread's
    // reference; the exit code stays -1.
    pthread_exit(nullptr);
  }
  {
    GuardLock lock(data_);
    if (data_->finished || data_->handle == 0) return;
    pthread_cancel(data_->handle);
  }
  Wait();
}

pthread_t Thread::GetHandle() {
  GuardLock lock(data_);
  return data_->handle;
}

void Thread::SetPriority(int level) {
  GuardLock lock(data_);
  if (data_->handle == 0) {
    AssertFailed("Data->Handle", COMMON_SOURCE_NAME, 263);
    return;
  }
  if (data_->finished) return;
  int policy = 0;
  sched_param parameters{};
  if (pthread_getschedparam(data_->handle, &policy, &parameters) != 0) {
    AssertFailed("false", COMMON_SOURCE_NAME, 226);
    return;
  }
  parameters.sched_priority =
      Detail::PriorityForLevel(level, sched_get_priority_min(policy),
                               sched_get_priority_max(policy), parameters.sched_priority);
  pthread_setschedparam(data_->handle, policy, &parameters);
}

int Thread::GetPriority() {
  GuardLock lock(data_);
  if (data_->handle == 0) {
    AssertFailed("Data->Handle", COMMON_SOURCE_NAME, 272);
    return 2;
  }
  if (data_->finished) return 2;
  int policy = 0;
  sched_param parameters{};
  if (pthread_getschedparam(data_->handle, &policy, &parameters) != 0) {
    AssertFailed("false", COMMON_SOURCE_NAME, 255);
    return 2;
  }
  return Detail::LevelForPriority(parameters.sched_priority, sched_get_priority_min(policy),
                                  sched_get_priority_max(policy));
}

std::int32_t Thread::GetExitCode() { return data_->exitCode.load(std::memory_order_acquire); }

void Sleep(std::uint32_t milliseconds) {
  timespec request{static_cast<time_t>(milliseconds / 1000),
                   static_cast<long>(milliseconds % 1000) * 1000000L};
  timespec remaining{};
  while (nanosleep(&request, &remaining) != 0 && errno == EINTR) request = remaining;
}

std::uint64_t GetCurrentThreadId() noexcept { return static_cast<std::uint64_t>(pthread_self()); }

}  // namespace Common
