// Tests of threads: exit codes, waits with limits, termination, priorities and sleeping.
#include "core/common/unix/thread.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/common/unix/event.h"
#include "core/common/unix/lightweight_mutex.h"
#include "tests/core/common/assertion_recorder.h"

namespace Common {
namespace {

using Testing::AssertionRecorder;
using Testing::AssertionText;

// Runs real threads through their life: start, waiting, termination, failed creation, priority and
// sleep. A thread function gets a raw pointer to state on the test's stack, so the test must see
// the thread end before that state goes. Events tell the test how far a thread has come, and
// polling loops cover what no event can show. Misuse is caught by a recorder that compares the
// assertion texts, line numbers included.
constexpr char kThreadSource[] = "thread_unix";

std::int32_t ReturnSeven(void*) { return 7; }

// Threads of this process, as the kernel lists them.
std::size_t CountThreads() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// Waits until a detached thread has ended, which no handle can tell; fails after a minute.
void WaitForThreadCount(std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (CountThreads() > count) {
    // A fatal assertion returns from this helper alone; the calling test goes on after it.
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the detached thread did not end";
    std::this_thread::yield();
  }
}

std::int32_t WaitForEvent(void* event) {
  static_cast<Event*>(event)->Wait();
  // Differs from -1, the code of a thread that has not finished or was terminated.
  return 1;
}

TEST(Thread, WaitCollectsTheExitCode) {
  Thread thread(&ReturnSeven, nullptr);
  EXPECT_NE(thread.GetHandle(), 0U);
  thread.Wait();
  EXPECT_EQ(thread.GetExitCode(), 7);
  // A finished wait clears the handle. Later waits, with or without a limit, find nothing left to
  // collect and return at once.
  EXPECT_EQ(thread.GetHandle(), 0U);
  thread.Wait();
  EXPECT_TRUE(thread.Wait(0));
}

TEST(Thread, LimitedWaitRunsOutWhileTheThreadRuns) {
  Event release(false, false);
  Thread thread(&WaitForEvent, &release);
  // Running out of time leaves the handle in place, so the same thread can be waited for again.
  EXPECT_FALSE(thread.Wait(50));
  EXPECT_EQ(thread.GetExitCode(), -1);
  EXPECT_NE(thread.GetHandle(), 0U);
  release.Set();
  EXPECT_TRUE(thread.Wait(60000));
  EXPECT_EQ(thread.GetExitCode(), 1);
  EXPECT_EQ(thread.GetHandle(), 0U);
}

std::int32_t SleepLong(void* started) {
  // Signals before sleeping, so the test terminates a thread that has surely begun its work.
  static_cast<Event*>(started)->Set();
  Sleep(600000);
  return 1;
}

TEST(Thread, TerminateEndsABlockedThread) {
  Event started(true, false);
  Thread thread(&SleepLong, &started);
  ASSERT_TRUE(started.Wait(60000));
  thread.Terminate();
  // Terminate collects the thread as well: no Wait is needed afterwards, and a second Terminate
  // does nothing.
  EXPECT_EQ(thread.GetHandle(), 0U);
  EXPECT_EQ(thread.GetExitCode(), -1);
  EXPECT_TRUE(thread.Wait(0));
  thread.Terminate();
}

// Waits until `done` holds, yielding; fails after a minute.
template <typename Condition>
void WaitUntil(Condition done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::yield();
  }
}

TEST(Thread, TerminateEndsAThreadWaitingForAnEvent) {
  Event release(false, false);
  Thread thread(&WaitForEvent, &release);
  // Without this the thread might be ended before it joined the queue, and the check for an empty
  // queue would prove nothing.
  WaitUntil([&] { return release.CountWaitersForTesting() == 1; });
  thread.Terminate();
  EXPECT_EQ(thread.GetExitCode(), -1);
  // The ended wait left the queue: the next Set is kept for the next waiter.
  EXPECT_EQ(release.CountWaitersForTesting(), 0U);
  release.Set();
  EXPECT_TRUE(release.Wait(0));
}

struct LockWaiter {
  LightweightMutex lock;
  Event started{true, false};
  std::atomic<bool> locked{false};
};

std::int32_t LockThenSleep(void* raw) {
  auto* state = static_cast<LockWaiter*>(raw);
  state->started.Set();
  state->lock.Lock();
  state->locked = true;
  state->lock.Unlock();
  Sleep(600000);
  return 1;
}

TEST(Thread, TerminateLetsALockWaitFinishFirst) {
  LockWaiter state;
  // Held before the thread starts, so the thread cannot get past its own Lock until this one lets
  // go.
  state.lock.Lock();
  Thread thread(&LockThenSleep, &state);
  ASSERT_TRUE(state.started.Wait(60000));
  // Terminate runs on a helper thread, which leaves this one, the lock's owner, free to unlock
  // even while that call waits for the thread to end.
  std::thread terminator([&] { thread.Terminate(); });
  state.lock.Unlock();
  terminator.join();
  // The lock wait is no cancellation point: the thread took and released the lock, and
  // ended in its sleep; the lock is free again.
  EXPECT_TRUE(state.locked);
  EXPECT_EQ(thread.GetExitCode(), -1);
  // Were the lock still held by the ended thread, the test would hang here.
  state.lock.Lock();
  state.lock.Unlock();
}

struct SelfTerminating {
  Thread* thread = nullptr;
  Event ready{true, false};
  bool returned = false;
};

std::int32_t TerminateSelf(void* raw) {
  auto* self = static_cast<SelfTerminating*>(raw);
  // The thread may run before the test has stored its Thread pointer; the event orders that store
  // before the use below.
  self->ready.Wait();
  self->thread->Terminate();
  self->returned = true;
  return 3;
}

TEST(Thread, TerminateOnItselfEndsTheThreadAtOnce) {
  SelfTerminating self;
  Thread thread(&TerminateSelf, &self);
  self.thread = &thread;
  self.ready.Set();
  EXPECT_TRUE(thread.Wait(60000));
  // Control never came back from Terminate, so the exit code is -1 and not the 3 of the return
  // statement.
  EXPECT_FALSE(self.returned);
  EXPECT_EQ(thread.GetExitCode(), -1);
}

TEST(Thread, MisuseIsReportedAndTheCallGoesOn) {
  AssertionRecorder recorder;
  Event release(false, false);
  // Counted before the thread exists, so the count is reached again just when the detached thread
  // has gone.
  const std::size_t threadsBefore = CountThreads();
  {
    // Destroyed without a wait: reported and detached; the record outlives the object.
    Thread thread(&WaitForEvent, &release);
  }
  release.Set();
  // The detached thread still uses `release` while it wakes up.
  WaitForThreadCount(threadsBefore);
  Thread finished(&ReturnSeven, nullptr);
  finished.Wait();
  finished.SetPriority(3);
  // Without a handle the getter reports the misuse and answers 2. Setter and getter each add one
  // entry, in call order.
  EXPECT_EQ(finished.GetPriority(), 2);
  const std::string file = kThreadSource;
  EXPECT_EQ(
      recorder.Take(),
      (std::vector<std::string>{
          AssertionText("!Data->Handle && \"Wait() not called for destroying thread.\"", file, 126),
          AssertionText("Data->Handle", file, 263), AssertionText("Data->Handle", file, 272)}));
}

// Has the signature of pthread_create but starts nothing and returns an error code.
int RefuseToCreate(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

std::int32_t MarkRun(void* ran) {
  *static_cast<bool*>(ran) = true;
  return 7;
}

TEST(Thread, FailedCreationIsReportedAndTheThreadNeverFinishes) {
  AssertionRecorder recorder;
  bool ran = false;
  const Detail::ThreadCreateFunction previous = Detail::SetThreadCreatorForTesting(&RefuseToCreate);
  {
    Thread thread(&MarkRun, &ran);
    // The replacement applies to the whole process, so it is taken back as soon as the constructor
    // has used it.
    Detail::SetThreadCreatorForTesting(previous);
    EXPECT_EQ(thread.GetHandle(), 0U);
    // Nothing will ever finish it: a limited wait answers false.
    EXPECT_FALSE(thread.Wait(0));
    EXPECT_FALSE(thread.Wait(50));
    // The unlimited wait must return at once, as no thread exists that could end it.
    thread.Wait();
    EXPECT_EQ(thread.GetExitCode(), -1);
  }
  EXPECT_FALSE(ran);
  // The failed creation is the single report: neither the waits nor the destructor, which finds no
  // handle, adds another.
  EXPECT_EQ(
      recorder.Take(),
      (std::vector<std::string>{AssertionText("!\"pthread_create failed\"", kThreadSource, 115)}));
}

TEST(ThreadPriority, LevelsMapOntoThePolicyRange) {
  struct Case {
    int level;
    int priority;
    int readBack;
  };
  // In the range 1 to 99, level 3 takes the maximum, level 0 the minimum, level 2 the middle (1 +
  // 99) / 2 = 50, and level 1 the value just below it. The unknown level 7 gets the fallback 42,
  // which reads back as 1 because it lies between the minimum and the middle.
  const Case cases[] = {{3, 99, 3}, {1, 49, 1}, {2, 50, 2}, {0, 1, 0}, {7, 42, 1}};
  for (const Case& c : cases) {
    const int priority = Detail::PriorityForLevel(c.level, 1, 99, 42);
    EXPECT_EQ(priority, c.priority) << c.level;
    EXPECT_EQ(Detail::LevelForPriority(priority, 1, 99), c.readBack) << c.level;
  }
  // Under a policy whose minimum equals its maximum every thread reads as level 0.
  EXPECT_EQ(Detail::LevelForPriority(0, 0, 0), 0);
  Event release(false, false);
  Thread thread(&WaitForEvent, &release);
  thread.SetPriority(3);
  // The default Linux policy has the range 0 to 0, so the level set above cannot be read back.
  EXPECT_EQ(thread.GetPriority(), 0);
  release.Set();
  thread.Wait();
}

TEST(Sleep, CompletesTheFullTimeDespiteSignals) {
  struct sigaction action {};
  // An empty handler is needed rather than ignoring the signal: just a handled signal interrupts a
  // sleep.
  action.sa_handler = [](int) {};
  struct sigaction previous {};
  sigaction(SIGUSR1, &action, &previous);
  const pthread_t sleeper = pthread_self();
  const auto start = std::chrono::steady_clock::now();
  std::atomic<bool> done{false};
  std::thread interrupter([&] {
    while (!done.load()) {
      pthread_kill(sleeper, SIGUSR1);
      std::this_thread::yield();
      // Ends the stream of signals after the full time, so a sleep that began anew at each
      // interruption would still finish.
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300)) break;
    }
  });
  Sleep(300);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  done = true;
  interrupter.join();
  // Restored after the join, because a late signal under the default action would end the process.
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_GE(elapsed, std::chrono::milliseconds(300));
}

TEST(ThreadId, DiffersBetweenThreadsAndIsNeverZero) {
  const std::uint64_t mine = GetCurrentThreadId();
  std::uint64_t other = 0;
  // The join makes the result readable. The calling thread lives on meanwhile, so the two ids
  // exist at the same time and cannot be one reused value.
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(mine, 0U);
  EXPECT_NE(other, 0U);
  EXPECT_NE(mine, other);
  EXPECT_EQ(mine, GetCurrentThreadId());
}

}  // namespace
}  // namespace Common
