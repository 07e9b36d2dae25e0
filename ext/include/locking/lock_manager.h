// The host's lock manager (component 527): named locks acquired asynchronously.
//
// CreateLock makes a lock without acquiring it. Acquire returns at once; later the host
// calls exactly one operation of the acquirer, from any thread: OnAcquired with the held
// lock, or OnError. Cancelling the acquisition still ends in exactly one such call.
#pragma once

#include <memory>

#include "core/common/error.h"
#include "core/common/string.h"

namespace Locking {

class HeldLock {
 public:
  virtual ~HeldLock() = default;
  virtual Common::String GetName() const = 0;
  // May throw Common::Error.
  virtual void Release() = 0;
};

// Implemented by the plug-in, called by the host.
class Acquirer {
 public:
  virtual ~Acquirer() = default;
  // The acquirer takes the lock by swapping it out of `lock`.
  virtual void OnAcquired(std::shared_ptr<HeldLock>& lock) = 0;
  // `text` is shown in the failure message.
  virtual void OnError(const Common::String& text, const Common::Error& error) = 0;
};

class Acquisition {
 public:
  virtual ~Acquisition() = default;
  virtual void Cancel() = 0;
};

class Lock {
 public:
  virtual ~Lock() = default;
  // The name by which a batch of locks is ordered.
  virtual Common::String GetName() const = 0;
  virtual void SetDetails(Common::String details) = 0;
  virtual Common::String GetDetails() const = 0;
  virtual bool IsHeld() const = 0;
  virtual std::shared_ptr<Acquisition> Acquire(std::shared_ptr<Acquirer> acquirer) = 0;
};

class LockManager {
 public:
  virtual ~LockManager() = default;
  virtual std::shared_ptr<Lock> CreateLock(const Common::String& resource) = 0;
};

}  // namespace Locking
