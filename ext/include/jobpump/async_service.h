// Interface of the host's asynchronous job service: work on its threads, thread
// environments, per-thread callback chains and a metronome.
#pragma once

#include <cstdint>
#include <memory>

#include "core/common/error.h"
#include "ext/include/host/api.h"

namespace Async {

class ActionHandler;
class Job;
class SynchronizationCallbackStorage;

// A work item handed to the service; the caller keeps it alive until its handler has been
// completed.
class Work {
 public:
  virtual ~Work() = default;
  virtual Common::Error Run() = 0;
  // Called by no operation the plug-in relies on; the plug-in's works do nothing here.
  virtual void Discard() = 0;
};

// A thread's environment as the service captured it.
class ThreadEnvironment {
 public:
  virtual ~ThreadEnvironment() = default;
  // Makes this environment the calling thread's current one.
  virtual void Apply() = 0;
  // Ends what Apply began.
  virtual void End() = 0;
  // Makes this environment current again, as the one that was current before.
  virtual void Reinstate() = 0;
};

class ThreadEnvironmentProvider {
 public:
  // The calling thread's current environment.
  virtual std::shared_ptr<ThreadEnvironment> Capture() = 0;

 protected:
  ~ThreadEnvironmentProvider() = default;
};

class Metronome {
 public:
  // Completes `handler` with success at the next tick, or with a cancellation soon after
  // the returned job is cancelled.
  virtual std::shared_ptr<Job> Wait(ActionHandler& handler) = 0;

 protected:
  ~Metronome() = default;
};

class MetronomeSource {
 public:
  // The metronome for `period` (the service's own unit); borrowed.
  virtual Metronome* GetMetronome(std::uint32_t period) = 0;

 protected:
  ~MetronomeSource() = default;
};

// Borrowed from the host for the life of the process.
class Service {
 public:
  // Runs `work` later on a service thread and completes `handler` once with its result.
  virtual std::shared_ptr<Job> Perform(Work& work, ActionHandler& handler) = 0;
  virtual ThreadEnvironmentProvider* GetThreadEnvironment() = 0;
  // The storage of every thread's chain of synchronization callbacks.
  virtual SynchronizationCallbackStorage* GetSynchronizationCallbackStorage() = 0;
  virtual MetronomeSource* GetMetronomeSource() = 0;

 protected:
  ~Service() = default;
};

}  // namespace Async

// Stores the service in `*service` (which the caller set to null), or leaves it null when
// the host runs none. The result says the same and is not needed.
HOST_API bool GetAsyncService(Async::Service** service);
