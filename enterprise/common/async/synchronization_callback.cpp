// Per-thread chains of synchronization callbacks and the built-in thread-local storage.
#define COMMON_SOURCE_NAME "enterprise/common/async/synchronization_callback"

#include "enterprise/common/async/synchronization_callback.h"

#include "core/common/assert.h"
#include "core/common/unix/tls.h"
#include "enterprise/common/async/service.h"
#include "ext/include/jobpump/async_service.h"

namespace Async {
namespace {

// The function-local static is built on the first call, so a static initializer that runs earlier
// than the reference below still gets a constructed storage.
TlsSynchronizationCallbackStorage& GetBuiltInStorage() {
  static TlsSynchronizationCallbackStorage storage;
  return storage;
}

// Made during static initialisation, so that the slot exists before any thread needs it.
[[maybe_unused]] const TlsSynchronizationCallbackStorage& g_builtInStorage = GetBuiltInStorage();

ScopedSynchronizationCallback* NextOf(ScopedSynchronizationCallback& callback) {
  return static_cast<ScopedSynchronizationCallback*>(callback.GetNext());
}

}  // namespace

ScopedSynchronizationCallback::ScopedSynchronizationCallback() {
  GetSynchronizationCallbackStorage().Push(this);
}

// The derived part is already destroyed here. The built-in Pop may replay requests, but starts at
// the outer callback, so Synchronize is not called on this one.
ScopedSynchronizationCallback::~ScopedSynchronizationCallback() {
  GetSynchronizationCallbackStorage().Pop();
}

void ScopedSynchronizationCallback::SetNext(SynchronizationCallback* outer) {
  if (next != nullptr) Common::AssertFailed("Next == 0", COMMON_SOURCE_NAME, 103);
  next = outer;
}

TlsSynchronizationCallbackStorage::TlsSynchronizationCallbackStorage()
    : slot_(Common::Tls::Alloc(nullptr)) {}

TlsSynchronizationCallbackStorage::~TlsSynchronizationCallbackStorage() {
  Common::Tls::Free(slot_);
}

ScopedSynchronizationCallback* TlsSynchronizationCallbackStorage::Top() {
  return static_cast<ScopedSynchronizationCallback*>(Common::Tls::Get(slot_));
}

void TlsSynchronizationCallbackStorage::Push(ScopedSynchronizationCallback* callback) {
  ScopedSynchronizationCallback* top = Top();
  // A callback pushed inside a suspended one starts suspended too: with the outer level at 1, a
  // new callback goes from 0 to 1. Starting from 0 this cannot set off a replay.
  if (top != nullptr) Detail::AdjustSynchronizationLevel(*callback, top->level.load());
  callback->SetNext(top);
  Common::Tls::Set(slot_, callback);
}

ScopedSynchronizationCallback* TlsSynchronizationCallbackStorage::Pop() {
  ScopedSynchronizationCallback* top = Top();
  if (top == nullptr) return nullptr;
  ScopedSynchronizationCallback* next = NextOf(*top);
  if (next != nullptr) {
    // The outer callback takes over the level of the one leaving. If the inner was lowered from 1
    // to 0 while the outer stayed at 1, the delta is -1, and the outer resumes and replays what it
    // missed.
    Detail::AdjustSynchronizationLevel(*next, top->level.load() - next->level.load());
  }
  Common::Tls::Set(slot_, next);
  return top;
}

void TlsSynchronizationCallbackStorage::Synchronize(void* argument) {
  Detail::WalkSynchronizationChain(Top(), argument);
}

SynchronizationCallbackStorage& GetSynchronizationCallbackStorage() {
  if (Service* service = GetService()) {
    if (SynchronizationCallbackStorage* storage = service->GetSynchronizationCallbackStorage()) {
      return *storage;
    }
  }
  // Reached without a service, and also when the service offers no storage of its own.
  return GetBuiltInStorage();
}

void Synchronize(void* argument) { GetSynchronizationCallbackStorage().Synchronize(argument); }

namespace Detail {

void WalkSynchronizationChain(ScopedSynchronizationCallback* callback, void* argument) {
  for (; callback != nullptr; callback = NextOf(*callback)) {
    // Counted before the level check, so that a suspended callback records the request it holds
    // up.
    callback->requests.fetch_add(1);
    if (callback->level.load() > 0) return;
    if (callback->Synchronize(argument)) return;
  }
}

void AdjustSynchronizationLevel(ScopedSynchronizationCallback& callback, std::int32_t delta) {
  const std::int32_t old = callback.level.fetch_add(delta);
  // Only the step from above 0 to 0 or below replays: 2 to 1 does nothing, 1 to 0 walks. Several
  // missed requests give one walk, with a null argument because theirs were not kept.
  if (old > 0 && old + delta <= 0 && callback.requests.load() != 0) {
    WalkSynchronizationChain(&callback, nullptr);
  }
}

}  // namespace Detail
}  // namespace Async
