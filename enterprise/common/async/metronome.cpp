// A one-shot listener for the next tick of the host service's metronome.
#define COMMON_SOURCE_NAME "enterprise/common/async/metronome"

#include "enterprise/common/async/metronome.h"

#include <atomic>
#include <functional>

#include "core/common/assert.h"
#include "core/common/unix/event.h"
#include "core/common/unix/lightweight_mutex.h"
#include "enterprise/common/async/action_adaptor.h"
#include "enterprise/common/async/error.h"

namespace Async {
namespace {

// One lock for every listener's state word.
constinit Common::LightweightMutex g_listenersLock;

// The event a Stop waits on; whoever drops the last reference destroys it.
struct SharedEvent {
  Common::Event event{false, false};
  std::atomic<std::int64_t> references{1};
};

void Release(SharedEvent* shared) {
  if (shared->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete shared;
}

}  // namespace

bool MetronomeListener::Start(Metronome& metronome) {
  g_listenersLock.Lock();
  if (state_ != StateIdle) {
    g_listenersLock.Unlock();
    Common::AssertFailed("!\"Metronome logic broken.\"", COMMON_SOURCE_NAME, 91);
    return false;
  }
  state_ = StateWorking;
  g_listenersLock.Unlock();

  auto wait = [&metronome](ActionHandler& handler) { return metronome.Wait(handler); };
  ActionRefAdaptor<decltype(wait)> action(wait);
  control_.Perform(action, *this, nullptr);
  return true;
}

void MetronomeListener::Completed(const Common::Error& result) {
  if (!IsFailure(result)) OnTick();
  g_listenersLock.Lock();
  const std::uintptr_t remembered = state_;
  state_ = StateStopped;
  g_listenersLock.Unlock();
  // The listener may be gone as soon as the event is set; only the event is touched.
  if (remembered != StateIdle && remembered != StateWorking && remembered != StateStopped) {
    auto* shared = reinterpret_cast<SharedEvent*>(remembered);
    shared->references.fetch_add(1, std::memory_order_relaxed);
    shared->event.Set();
    Release(shared);
  }
}

void MetronomeListener::Stop() {
  g_listenersLock.Lock();
  if (state_ == StateIdle || state_ == StateStopped) {
    g_listenersLock.Unlock();
    return;
  }
  if (state_ != StateWorking) {
    g_listenersLock.Unlock();
    Common::AssertFailed("State == StateWorking", COMMON_SOURCE_NAME, 112);
    return;
  }
  auto* shared = new SharedEvent;
  state_ = reinterpret_cast<std::uintptr_t>(shared);
  g_listenersLock.Unlock();

  control_.Cancel();
  shared->event.Wait();
  Release(shared);
}

}  // namespace Async
