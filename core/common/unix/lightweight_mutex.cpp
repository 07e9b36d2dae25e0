// Lightweight recursive lock: an atomic count, and a semaphore made on the first contention.
#include "core/common/unix/lightweight_mutex.h"

#include <pthread.h>
#include <semaphore.h>

#include <memory>

#include "core/common/unix/thread.h"

namespace Common {

struct LightweightMutex::Semaphore {
  sem_t native;
};

namespace {

using Semaphore = LightweightMutex::Semaphore;

constinit std::atomic<std::uint64_t> g_semaphoresCreated{0};
constinit std::atomic<std::uint64_t> g_semaphoresDestroyed{0};

Semaphore* Releasing() noexcept {
  return reinterpret_cast<Semaphore*>(~static_cast<std::uintptr_t>(0));
}

void SpinPause() noexcept { __builtin_ia32_pause(); }

std::unique_ptr<Semaphore> CreateSemaphore() {
  auto semaphore = std::make_unique<Semaphore>();
  sem_init(&semaphore->native, 0, 0);
  return semaphore;
}

void DestroySemaphore(std::unique_ptr<Semaphore> semaphore) noexcept {
  sem_destroy(&semaphore->native);
}

// An interrupted wait is resumed, so a signal never breaks the lock. Like a mutex wait,
// it is no cancellation point: a thread ended inside it would leave the lock count raised
// for ever; the cancellation takes effect at the thread's next cancellation point instead.
void WaitSemaphore(Semaphore* semaphore) noexcept {
  int previousState = 0;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previousState);
  while (sem_wait(&semaphore->native) != 0) {
  }
  pthread_setcancelstate(previousState, nullptr);
}

void PostSemaphore(Semaphore* semaphore) noexcept { sem_post(&semaphore->native); }

}  // namespace

LightweightMutex::Semaphore* LightweightMutex::GetSemaphore(bool mayWait) noexcept {
  Semaphore* found = semaphore_.load();
  while (found == Releasing() && mayWait) {
    SpinPause();
    found = semaphore_.load();
  }
  if (found != nullptr) return found;
  std::unique_ptr<Semaphore> created = CreateSemaphore();
  if (semaphore_.compare_exchange_strong(found, created.get())) {
    g_semaphoresCreated.fetch_add(1, std::memory_order_relaxed);
    return created.release();
  }
  // Another thread installed one first.
  DestroySemaphore(std::move(created));
  while (found == Releasing() && mayWait) {
    SpinPause();
    found = semaphore_.load();
  }
  return found;
}

void LightweightMutex::ReleaseSemaphoreIfIdle() noexcept {
  Semaphore* old = semaphore_.exchange(Releasing());
  if (depth_ < lockCount_.load()) {
    // A thread has announced itself and will need the semaphore.
    semaphore_.store(old);
    return;
  }
  semaphore_.store(nullptr);
  if (old != nullptr) {
    g_semaphoresDestroyed.fetch_add(1, std::memory_order_relaxed);
    DestroySemaphore(std::unique_ptr<Semaphore>(old));
  }
}

void LightweightMutex::Lock() noexcept {
  const std::uint64_t self = GetCurrentThreadId();
  if (lockCount_.fetch_add(1) != 0) {
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      if (releasing_.load(std::memory_order_relaxed)) ReleaseSemaphoreIfIdle();
      return;
    }
    WaitSemaphore(GetSemaphore(true));
  }
  depth_ = 1;
  // Sequentially consistent stores stand where a full fence would follow a plain store.
  owner_.store(self);
  if (releasing_.load(std::memory_order_relaxed)) ReleaseSemaphoreIfIdle();
}

void LightweightMutex::Unlock() noexcept {
  if (--depth_ > 0) {
    lockCount_.fetch_sub(1);
    return;
  }
  owner_.store(0);
  if (lockCount_.fetch_sub(1) - 1 > 0) PostSemaphore(GetSemaphore(false));
}

void LightweightMutex::Destroy() noexcept {
  Lock();
  releasing_.store(true, std::memory_order_relaxed);
  ReleaseSemaphoreIfIdle();
  Unlock();
}

namespace Detail {

LightweightMutexCounts GetLightweightMutexCounts() noexcept {
  return {g_semaphoresCreated.load(), g_semaphoresDestroyed.load()};
}

}  // namespace Detail
}  // namespace Common
