// Loops in place of nested continuations, and their detachment to the host's service.
//
// A chain of asynchronous steps (an action sequence, a step chain, a queue being granted)
// continues from the completion of its previous step. When a step completes inside its
// own start, continuing straight from the completion would nest one step in the next and
// grow the stack without bound. An embedding class derives from TailRecursionController,
// implements ProcessStep (one unit of pending work) and KeepAlive, and calls Continue
// whenever new work is ready: when a loop of the same thread runs further up the stack,
// Continue returns false and that loop takes one more turn; otherwise Continue runs the
// loop itself. While a step runs, a detachment sits on the thread's synchronization chain:
// when the thread is about to block, or when a metronome tick passes while released work
// waits, the rest of the loop is handed to the host's service (or run at once without
// one), and the old loop ends at its next turn.
#pragma once

#include <cstdint>
#include <memory>

#include "core/common/non_copyable.h"
#include "core/common/unix/mutex.h"

namespace Async {

class TailRecursionController : Common::NonCopyable {
 public:
  // A synchronization fork for the duration of one step.
  class ProcessingDetachment;

  TailRecursionController() = default;
  virtual ~TailRecursionController() = default;

  // True when this call ran the loop; false when a loop of this thread takes the work.
  bool Continue();
  // Runs turns on the calling thread for as long as work is released to this loop.
  void ProcessLoop();

 protected:
  // Keeps the embedding object alive while a loop runs for it; throws std::bad_weak_ptr
  // when the object is no longer owned.
  virtual std::shared_ptr<void> KeepAlive() = 0;
  // Processes one unit of pending work. Overlapping loops of two threads may run it at
  // the same time, so implementations guard their own state.
  virtual void ProcessStep() = 0;

 private:
  // Takes the released work for the calling thread's loop; a repeated entry that finds
  // none ends the ownership of this thread.
  bool Enter(bool repeated, ProcessingDetachment* fork);
  // Releases work; hands back the current step's fork and answers whether no loop of the
  // calling thread owns the work.
  bool Release(ProcessingDetachment*& fork);
  // A step that threw leaves no owner behind, so that the next Continue runs a loop.
  void Abandon();

  // Never held while ProcessStep, KeepAlive or a metronome operation runs.
  Common::Mutex lock_;
  // Releases that no loop turn has taken yet: each release is one turn, also when two
  // arrive before a loop enters. A new controller holds one, which either its first loop
  // entry or its first release claims, so that a chain may start with ProcessLoop or
  // with Continue.
  std::uint64_t free_ = 1;
  bool initialRelease_ = true;
  std::uint64_t owner_ = 0;
  ProcessingDetachment* currentFork_ = nullptr;
};

}  // namespace Async
