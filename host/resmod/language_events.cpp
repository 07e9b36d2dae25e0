// Host side: language-change events of the resource library.
#include <algorithm>
#include <mutex>
#include <vector>

#include "ext/include/resmod/resource_api.h"
#include "host/resmod/test_control.h"

namespace {

// Keeps a list of callbacks without duplicates and calls them when a language change is announced.
// One mutex guards the list, and the function-local statics make both usable from other files'
// static initializers.
std::mutex& SubscribersMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<ResourceApi::LanguageEventCallback>& Subscribers() {
  static std::vector<ResourceApi::LanguageEventCallback> subscribers;
  return subscribers;
}

// Callbacks run on this copy with the mutex free, so they may subscribe or unsubscribe without
// deadlock; one removed during an announcement may still be called once.
std::vector<ResourceApi::LanguageEventCallback> SnapshotSubscribers() {
  std::lock_guard lock(SubscribersMutex());
  return Subscribers();
}

}  // namespace

namespace ResourceApi {

void SubscribeLanguageEvents(LanguageEventCallback callback) {
  {
    std::lock_guard lock(SubscribersMutex());
    auto& subscribers = Subscribers();
    if (std::find(subscribers.begin(), subscribers.end(), callback) == subscribers.end()) {
      subscribers.push_back(callback);
    }
  }
  // Called outside the lock on each subscription, even a repeated one, so the subscriber starts
  // from the current language.
  callback();
}

void UnsubscribeLanguageEvents(LanguageEventCallback callback) {
  std::lock_guard lock(SubscribersMutex());
  auto& subscribers = Subscribers();
  subscribers.erase(std::remove(subscribers.begin(), subscribers.end(), callback),
                    subscribers.end());
}

}  // namespace ResourceApi

namespace HostTest {

void AnnounceLanguageChange() {
  for (auto callback : SnapshotSubscribers()) callback();
}

unsigned GetLanguageSubscriberCount() {
  std::lock_guard lock(SubscribersMutex());
  return static_cast<unsigned>(Subscribers().size());
}

}  // namespace HostTest
