// Host side: the lock manager with its worker thread.
#include "host/agent/lock_manager.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/common/string_utils.h"

namespace HostAgent {
namespace {

// Simulates named locks whose answers arrive asynchronously. Acquire, Cancel and Release change
// the shared state under one mutex and post answers as closures, which the worker thread runs in
// order with the mutex free, so an acquirer may call back into the manager. A request is granted
// at once, refused, or queued under its name until Release passes the lock on. The lock,
// acquisition and held lock objects only forward to the manager by reference, so it must outlive
// them.
std::string Narrow(const Common::String& text) {
  std::string narrow;
  Common::ConvertUtf16ToUtf8(narrow, text.c_str());
  return narrow;
}

Common::Error Failure(const char* text) {
  return Common::Error(kLockFailure, text, ERROR_LOCATION);
}

bool Contains(const std::vector<Common::String>& names, const Common::String& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Shared by the waiting queue and the acquisition handle; Cancel finds it in the queue by pointer,
// so two requests for one name stay distinct.
struct LockManager::Request {
  Common::String name;
  std::shared_ptr<Locking::Acquirer> acquirer;
  // Set once the answer is decided, under the manager's mutex.
  bool answered = false;
};

// Has no releasing destructor: dropping it without Release leaves the name held.
class LockManager::HeldLockImpl final : public Locking::HeldLock {
 public:
  HeldLockImpl(LockManager& manager, Common::String name)
      : manager_(manager), name_(std::move(name)) {}

  Common::String GetName() const override {
    manager_.CheckGetName(name_);
    return name_;
  }
  void Release() override { manager_.Release(name_); }

 private:
  LockManager& manager_;
  Common::String name_;
};

class LockManager::AcquisitionImpl final : public Locking::Acquisition {
 public:
  AcquisitionImpl(LockManager& manager, std::shared_ptr<Request> request)
      : manager_(manager), request_(std::move(request)) {}
  void Cancel() override { manager_.Cancel(request_); }

 private:
  LockManager& manager_;
  std::shared_ptr<Request> request_;
};

// Details belong to this object, while the held state belongs to the name and is shared by all
// locks created for it.
class LockManager::LockImpl final : public Locking::Lock {
 public:
  LockImpl(LockManager& manager, Common::String name) : manager_(manager), name_(std::move(name)) {}

  Common::String GetName() const override { return name_; }
  void SetDetails(Common::String details) override {
    // Must precede the move below, which empties the argument.
    manager_.Record("details " + Narrow(name_) + " " + Narrow(details));
    details_ = std::move(details);
  }
  Common::String GetDetails() const override { return details_; }
  bool IsHeld() const override { return manager_.IsHeld(name_); }
  std::shared_ptr<Locking::Acquisition> Acquire(
      std::shared_ptr<Locking::Acquirer> acquirer) override {
    return manager_.Acquire(name_, std::move(acquirer));
  }

 private:
  LockManager& manager_;
  Common::String name_;
  Common::String details_;
};

// The worker is the last member declared, so everything it uses exists before it starts.
LockManager::LockManager() : worker_([this] { Work(); }) {}

LockManager::~LockManager() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that the worker cannot miss it between testing its condition and
    // going to sleep.
    stopping_ = true;
  }
  changed_.notify_all();
  // Joined with the mutex free, since the worker needs it to finish.
  worker_.join();
}

std::shared_ptr<Locking::Lock> LockManager::CreateLock(const Common::String& resource) {
  // Record locks the mutex itself, so it runs before the block below; the event is logged even
  // when null is returned.
  Record("create " + Narrow(resource));
  {
    std::lock_guard lock(mutex_);
    if (Contains(missingLocks_, resource)) return nullptr;
  }
  return std::make_shared<LockImpl>(*this, resource);
}

void LockManager::Record(const std::string& event) {
  std::lock_guard lock(mutex_);
  events_.push_back(event);
}

std::shared_ptr<Locking::Acquisition> LockManager::Acquire(
    const Common::String& name, std::shared_ptr<Locking::Acquirer> acquirer) {
  auto request = std::make_shared<Request>();
  request->name = name;
  request->acquirer = std::move(acquirer);
  std::lock_guard lock(mutex_);
  events_.push_back("acquire " + Narrow(name));
  lastAcquirers_[name] = request->acquirer;
  // The counter runs over all names and is raised before the lookup, so the first acquisition has
  // number 1.
  const auto refusal = refusals_.find(++acquisitions_);
  if (refusal != refusals_.end()) {
    request->answered = true;
    events_.push_back("refused " + Narrow(name));
    // The closure owns copies of the acquirer and the text, because it runs later and without the
    // mutex.
    Post([acquirer = request->acquirer, text = refusal->second] {
      acquirer->OnError(text, Failure("the lock is refused"));
    });
  } else if (!held_[name]) {
    Grant(request);
  } else {
    waiting_[name].push_back(request);
    // Wakes WaitForWaiting, which watches the queue's length.
    changed_.notify_all();
  }
  // The worker may answer before the caller receives this handle. For a request already answered,
  // Cancel on it only logs.
  return std::make_shared<AcquisitionImpl>(*this, request);
}

void LockManager::Grant(const std::shared_ptr<Request>& request) {
  // The name counts as held from here on, before the acquirer hears of it.
  held_[request->name] = true;
  request->answered = true;
  events_.push_back("acquired " + Narrow(request->name));
  Post([this, acquirer = request->acquirer, name = request->name] {
    std::shared_ptr<Locking::HeldLock> held = std::make_shared<HeldLockImpl>(*this, name);
    acquirer->OnAcquired(held);
  });
}

void LockManager::Cancel(const std::shared_ptr<Request>& request) {
  std::lock_guard lock(mutex_);
  events_.push_back("cancel " + Narrow(request->name));
  if (request->answered) return;
  auto& queue = waiting_[request->name];
  // Taken out of the queue first, so a later Release cannot grant the same request again.
  queue.erase(std::remove(queue.begin(), queue.end(), request), queue.end());
  if (grantCancelled_) {
    // The earlier holder still has its held lock here, and held_ is a flag, not a count.
    Grant(request);
    return;
  }
  request->answered = true;
  Post([acquirer = request->acquirer] {
    acquirer->OnError(u"cancelled", Common::Error(kLockCancelled, "the acquisition is cancelled",
                                                  ERROR_LOCATION));
  });
}

void LockManager::Release(const Common::String& name) {
  std::lock_guard lock(mutex_);
  events_.push_back("release " + Narrow(name));
  // Both throws come before any change, so the name stays held and its waiters stay queued; the
  // release event is already logged.
  if (Contains(failingReleases_, name)) throw Failure("the lock cannot be released");
  if (Contains(foreignReleases_, name)) throw std::runtime_error("the lock cannot be released");
  held_[name] = false;
  auto& queue = waiting_[name];
  if (!queue.empty()) {
    // The next request is granted under the same mutex hold, so no new Acquire can slip in ahead.
    // With B and C waiting, B gets the lock and C moves to the front.
    const std::shared_ptr<Request> next = queue.front();
    queue.pop_front();
    Grant(next);
  }
}

void LockManager::CheckGetName(const Common::String& name) {
  std::lock_guard lock(mutex_);
  if (Contains(failingNames_, name)) throw Failure("the lock has no name");
  if (Contains(foreignNames_, name)) throw std::runtime_error("the lock has no name");
}

// The caller must hold the mutex.
void LockManager::Post(std::function<void()> answer) {
  answers_.push_back(std::move(answer));
  changed_.notify_all();
}

void LockManager::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !answers_.empty(); });
    // Ends only when nothing is left, so answers that are posted while stopping are still run.
    if (answers_.empty()) return;
    std::function<void()> answer = std::move(answers_.front());
    answers_.pop_front();
    lock.unlock();
    // An exception from an acquirer would leave the thread function and end the process.
    answer();
    // Drops the captured acquirer while the mutex is free, as its destructor may call back too.
    answer = nullptr;
    lock.lock();
  }
}

void LockManager::RefuseAcquisition(std::size_t n, Common::String text) {
  std::lock_guard lock(mutex_);
  // After 3 acquisitions, n = 2 stores key 5: the fourth goes through as usual and the fifth is
  // refused. An n of 0 matches nothing, as that number has passed.
  refusals_[acquisitions_ + n] = std::move(text);
}

void LockManager::FailRelease(const Common::String& name) {
  std::lock_guard lock(mutex_);
  failingReleases_.push_back(name);
}

void LockManager::FailGetName(const Common::String& name) {
  std::lock_guard lock(mutex_);
  failingNames_.push_back(name);
}

void LockManager::FailReleaseForeign(const Common::String& name) {
  std::lock_guard lock(mutex_);
  foreignReleases_.push_back(name);
}

void LockManager::FailGetNameForeign(const Common::String& name) {
  std::lock_guard lock(mutex_);
  foreignNames_.push_back(name);
}

void LockManager::CreateNoLock(const Common::String& name) {
  std::lock_guard lock(mutex_);
  missingLocks_.push_back(name);
}

void LockManager::GrantCancelledAcquisitions() {
  std::lock_guard lock(mutex_);
  grantCancelled_ = true;
}

void LockManager::AnswerAgain(const Common::String& name) {
  std::shared_ptr<Locking::Acquirer> acquirer;
  {
    std::lock_guard lock(mutex_);
    events_.push_back("again " + Narrow(name));
    acquirer = lastAcquirers_[name];
  }
  // Null when the name was never acquired.
  if (!acquirer) return;
  std::shared_ptr<Locking::HeldLock> held = std::make_shared<HeldLockImpl>(*this, name);
  // Called without the mutex, like the worker's answers, and without touching held_.
  acquirer->OnAcquired(held);
  acquirer->OnError(u"again", Failure("the lock is answered again"));
}

// Logs no event of its own; releasing the result goes through Release and serves the first waiter.
std::shared_ptr<Locking::HeldLock> LockManager::Hold(const Common::String& name) {
  std::lock_guard lock(mutex_);
  if (held_[name]) return nullptr;
  held_[name] = true;
  return std::make_shared<HeldLockImpl>(*this, name);
}

bool LockManager::WaitForWaiting(const Common::String& name, std::size_t count) {
  std::unique_lock lock(mutex_);
  // The predicate is tested first, so a count already reached returns at once.
  return changed_.wait_for(lock, std::chrono::seconds(60),
                           [&] { return waiting_[name].size() >= count; });
}

bool LockManager::IsHeld(const Common::String& name) {
  std::lock_guard lock(mutex_);
  // The lookup adds an unknown name as not held, so the method cannot be const.
  return held_[name];
}

std::vector<std::string> LockManager::GetEvents() const {
  std::lock_guard lock(mutex_);
  return events_;
}

}  // namespace HostAgent
