// Per-thread chains of synchronization callbacks, told when their thread is about to block.
//
// A thread that carries work along (a loop of continuations, a queue being granted) puts a
// ScopedSynchronizationCallback on its chain for as long as it carries it. Before the
// thread blocks (Async::WaitingHandler::Wait), Async::Synchronize walks the chain from the
// innermost callback outwards, and each callback may hand its work to the host's
// asynchronous service; a callback that returns true has dealt with the request and the
// walk stops. A callback whose level is above 0 is suspended: the walk stops at it, and the
// requests it missed are replayed when it resumes. The chain lives in the host service's
// storage when there is a service, else in a thread-local slot of our own.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/common/non_copyable.h"

namespace Async {

class SynchronizationCallback : Common::NonCopyable {
 public:
  virtual ~SynchronizationCallback() = default;
  // The next, outer callback, or null.
  virtual SynchronizationCallback* GetNext() = 0;
  virtual void SetNext(SynchronizationCallback* next) = 0;
  // True when the request has been dealt with and outer callbacks need not be asked.
  virtual bool Synchronize(void* argument) = 0;
};

// The one implementation of the chain element: every callback on a chain is one, and the
// storages read and write its fields directly. Pushed on the calling thread's chain by the
// constructor and popped by the destructor, so it is destroyed on the thread that made it,
// innermost first.
class ScopedSynchronizationCallback : public SynchronizationCallback {
 public:
  ScopedSynchronizationCallback();
  ~ScopedSynchronizationCallback() override;

  SynchronizationCallback* GetNext() override { return next; }
  // A callback that already has a next one is reported, and the link replaced.
  void SetNext(SynchronizationCallback* outer) override;

  SynchronizationCallback* next = nullptr;
  // Suspended while above 0. Atomics: a metronome thread counts requests too.
  std::atomic<std::int32_t> level{0};
  std::atomic<std::int32_t> requests{0};
};

class SynchronizationCallbackStorage : Common::NonCopyable {
 public:
  virtual ~SynchronizationCallbackStorage() = default;
  // The calling thread's innermost callback, or null.
  virtual ScopedSynchronizationCallback* Top() = 0;
  virtual void Push(ScopedSynchronizationCallback* callback) = 0;
  virtual ScopedSynchronizationCallback* Pop() = 0;
  virtual void Synchronize(void* argument) = 0;
};

// The built-in storage: the thread's innermost callback in one thread-local slot.
class TlsSynchronizationCallbackStorage : public SynchronizationCallbackStorage {
 public:
  TlsSynchronizationCallbackStorage();
  ~TlsSynchronizationCallbackStorage() override;

  ScopedSynchronizationCallback* Top() override;
  void Push(ScopedSynchronizationCallback* callback) override;
  ScopedSynchronizationCallback* Pop() override;
  void Synchronize(void* argument) override;

 private:
  std::uint32_t slot_;
};

// The host service's storage when there is a service, else the built-in one; asked anew
// on every use.
SynchronizationCallbackStorage& GetSynchronizationCallbackStorage();

// Tells the calling thread's chain that the thread is about to block.
void Synchronize(void* argument);

namespace Detail {

// The walk from `callback` outwards: each visited callback counts the request; the walk
// stops at a suspended callback, at one that deals with the request, or at the end.
void WalkSynchronizationChain(ScopedSynchronizationCallback* callback, void* argument);

// Changes the level by `delta`; a callback that resumes replays the requests it missed.
void AdjustSynchronizationLevel(ScopedSynchronizationCallback& callback, std::int32_t delta);

}  // namespace Detail
}  // namespace Async
