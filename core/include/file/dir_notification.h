// The subscriber to changes of a watched directory, shared by reference count.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/common/non_copyable.h"

class i_dir;

// Made with one reference, its maker's; the last Release destroys it.
class dir_notification : private Common::NonCopyable {
 public:
  // Called on the poller's thread with a directory object on the watched path that is valid
  // only during the call; it may resume or end the watch.
  virtual void OnDirChanged(i_dir& dir) = 0;

  void AddRef() noexcept { references_.fetch_add(1, std::memory_order_relaxed); }
  void Release() noexcept {
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 protected:
  dir_notification() = default;
  virtual ~dir_notification();

 private:
  std::atomic<std::uint64_t> references_{1};
};

struct ReleaseDirNotification {
  void operator()(dir_notification* subscriber) const noexcept { subscriber->Release(); }
};

// A new subscriber whose maker's reference the pointer holds.
template <typename Subscriber, typename... Args>
std::unique_ptr<Subscriber, ReleaseDirNotification> MakeDirNotification(Args&&... args) {
  return std::unique_ptr<Subscriber, ReleaseDirNotification>(
      std::make_unique<Subscriber>(std::forward<Args>(args)...).release());
}
