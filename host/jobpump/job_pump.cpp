// Host side: the asynchronous job service, with worker threads, environments, callback
// chains and a metronome of its own.
//
// Written apart from the plug-in's framework on purpose: its chain storage, its jobs and
// its cancellation are its own, so that the plug-in's code meets a service that is not a
// copy of itself.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "enterprise/common/async/action.h"
#include "enterprise/common/async/synchronization_callback.h"
#include "ext/include/jobpump/async_service.h"
#include "host/jobpump/test_control.h"

namespace {

using HostTest::JobPump::Mode;

constexpr std::uint32_t kCancelledCode = 0xF90002;
constexpr std::uint32_t kWorkThrewCode = 0xF90008;

Common::Error MakeCancelled() { return Common::Error(kCancelledCode, ERROR_LOCATION); }

std::atomic<std::uint64_t> g_lastJobId{0};

// A job of the service: a queued work until a worker or a Cancel claims it.
class PumpJob final : public Async::Job {
 public:
  enum State : int { kQueued, kClaimed, kCancelled };

  PumpJob(Async::Work& work, Async::ActionHandler& handler)
      : work_(work), handler_(handler), id_(++g_lastJobId) {}

  Async::Description Describe() override {
    return Async::Description(u"host work", ERROR_LOCATION);
  }
  std::uint64_t GetId() override { return id_; }
  // A work that has not started never runs; the worker that takes it completes it.
  void Cancel() override {
    int expected = kQueued;
    state_.compare_exchange_strong(expected, kCancelled);
  }

  // Runs the work unless it was cancelled first; completes the handler once either way.
  void Execute() {
    int expected = kQueued;
    if (!state_.compare_exchange_strong(expected, kClaimed)) {
      handler_.Completed(MakeCancelled());
      return;
    }
    Common::Error result;
    try {
      result = work_.Run();
    } catch (...) {
      result = Common::Error(kWorkThrewCode, ERROR_LOCATION);
    }
    handler_.Completed(result);
  }

 private:
  Async::Work& work_;
  Async::ActionHandler& handler_;
  const std::uint64_t id_;
  std::atomic<int> state_{kQueued};
};

thread_local int t_environmentId = 0;

class EnvironmentImpl final : public Async::ThreadEnvironment {
 public:
  explicit EnvironmentImpl(int id) : id_(id) {}
  void Apply() override { t_environmentId = id_; }
  void End() override { t_environmentId = 0; }
  void Reinstate() override { t_environmentId = id_; }

 private:
  const int id_;
};

class EnvironmentProviderImpl final : public Async::ThreadEnvironmentProvider {
 public:
  std::shared_ptr<Async::ThreadEnvironment> Capture() override {
    return std::make_shared<EnvironmentImpl>(t_environmentId);
  }
};

// Each thread's chain, innermost callback first.
thread_local Async::ScopedSynchronizationCallback* t_innermost = nullptr;

class CallbackChainImpl final : public Async::SynchronizationCallbackStorage {
 public:
  Async::ScopedSynchronizationCallback* Top() override { return t_innermost; }

  void Push(Async::ScopedSynchronizationCallback* callback) override {
    Async::ScopedSynchronizationCallback* outer = t_innermost;
    if (outer) ChangeLevel(*callback, outer->level.load());
    callback->SetNext(outer);
    t_innermost = callback;
  }

  Async::ScopedSynchronizationCallback* Pop() override {
    Async::ScopedSynchronizationCallback* popped = t_innermost;
    if (!popped) return nullptr;
    auto* outer = static_cast<Async::ScopedSynchronizationCallback*>(popped->GetNext());
    if (outer) ChangeLevel(*outer, popped->level.load() - outer->level.load());
    t_innermost = outer;
    return popped;
  }

  void Synchronize(void* argument) override { Ask(t_innermost, argument); }

 private:
  static void Ask(Async::ScopedSynchronizationCallback* from, void* argument) {
    while (from) {
      ++from->requests;
      if (from->level.load() > 0 || from->Synchronize(argument)) break;
      from = static_cast<Async::ScopedSynchronizationCallback*>(from->GetNext());
    }
  }
  // A callback that resumes is asked for the requests it missed while suspended.
  static void ChangeLevel(Async::ScopedSynchronizationCallback& callback, std::int32_t by) {
    const std::int32_t before = callback.level.load();
    callback.level.store(before + by);
    if (before > 0 && before + by <= 0 && callback.requests.load() > 0) Ask(&callback, nullptr);
  }
};

// One wait for the next tick; a tick and a Cancel race through one exchange.
class TickWait final : public Async::Job {
 public:
  explicit TickWait(Async::ActionHandler& handler) : handler_(handler), id_(++g_lastJobId) {}

  Async::Description Describe() override {
    return Async::Description(u"metronome wait", ERROR_LOCATION);
  }
  std::uint64_t GetId() override { return id_; }
  void Cancel() override;

  void Tick() {
    if (!done_.exchange(true)) handler_.Completed(Common::Error());
  }
  bool TryCancel() {
    if (done_.exchange(true)) return false;
    handler_.Completed(MakeCancelled());
    return true;
  }

 private:
  Async::ActionHandler& handler_;
  const std::uint64_t id_;
  std::atomic<bool> done_{false};
};

class MetronomeImpl final : public Async::Metronome, public Async::MetronomeSource {
 public:
  ~MetronomeImpl() { StopThread(); }

  Async::Metronome* GetMetronome(std::uint32_t) override { return this; }

  std::shared_ptr<Async::Job> Wait(Async::ActionHandler& handler) override {
    auto wait = std::make_shared<TickWait>(handler);
    std::lock_guard lock(mutex_);
    waits_.push_back(wait);
    if (!thread_.joinable()) thread_ = std::thread([this] { Beat(); });
    return wait;
  }

  void Remove(const TickWait* wait) {
    std::lock_guard lock(mutex_);
    for (auto it = waits_.begin(); it != waits_.end(); ++it) {
      if (it->get() == wait) {
        waits_.erase(it);
        return;
      }
    }
  }

  void TickNow() {
    std::vector<std::shared_ptr<TickWait>> due;
    {
      std::lock_guard lock(mutex_);
      due.swap(waits_);
    }
    for (const auto& wait : due) wait->Tick();
  }

  void SetPeriod(std::uint32_t milliseconds) {
    {
      std::lock_guard lock(mutex_);
      period_ = milliseconds;
    }
    changed_.notify_all();
  }

  std::size_t CountWaits() {
    std::lock_guard lock(mutex_);
    return waits_.size();
  }

 private:
  void Beat() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (period_ == 0) {
        changed_.wait(lock);
        continue;
      }
      if (changed_.wait_for(lock, std::chrono::milliseconds(period_)) == std::cv_status::timeout) {
        lock.unlock();
        TickNow();
        lock.lock();
      }
    }
  }
  void StopThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<TickWait>> waits_;
  std::uint32_t period_ = 60;
  bool stopping_ = false;
  std::thread thread_;
};

MetronomeImpl& GetMetronomeImpl() {
  static MetronomeImpl metronome;
  return metronome;
}

void TickWait::Cancel() {
  if (TryCancel()) GetMetronomeImpl().Remove(this);
}

class PumpImpl final : public Async::Service {
 public:
  PumpImpl() {
    const char* setting = std::getenv("HOSTSTUB_JOBPUMP");
    if (setting == nullptr || std::strcmp(setting, "none") == 0) return;
    if (std::strcmp(setting, "manual") == 0) {
      SetMode(Mode::kManual, 0);
    } else if (std::strncmp(setting, "pool:", 5) == 0) {
      SetMode(Mode::kPool, static_cast<unsigned>(std::strtoul(setting + 5, nullptr, 10)));
    }
  }
  ~PumpImpl() { SetMode(Mode::kNone, 0); }

  std::shared_ptr<Async::Job> Perform(Async::Work& work, Async::ActionHandler& handler) override {
    auto job = std::make_shared<PumpJob>(work, handler);
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(job);
    }
    wake_.notify_one();
    return job;
  }
  Async::ThreadEnvironmentProvider* GetThreadEnvironment() override { return &environments_; }
  Async::SynchronizationCallbackStorage* GetSynchronizationCallbackStorage() override {
    return &chains_;
  }
  Async::MetronomeSource* GetMetronomeSource() override { return &GetMetronomeImpl(); }

  void SetMode(Mode mode, unsigned workers) {
    std::vector<std::thread> ending;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      ending.swap(workers_);
    }
    wake_.notify_all();
    for (std::thread& worker : ending) worker.join();
    std::lock_guard lock(mutex_);
    stopping_ = false;
    mode_.store(mode);
    if (mode != Mode::kPool) return;
    for (unsigned i = 0; i < (workers == 0 ? 1 : workers); ++i) {
      workers_.emplace_back([this] { Work(); });
    }
  }
  Mode GetMode() const { return mode_.load(); }

  bool RunOne() {
    std::shared_ptr<PumpJob> job;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return false;
      job = TakeLocked();
    }
    Finish(job);
    return true;
  }

  void WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock,
               [this] { return running_ == 0 && (queue_.empty() || mode_.load() != Mode::kPool); });
  }

  HostTest::JobPump::Counts GetCounts() {
    std::lock_guard lock(mutex_);
    return {queue_.size(), running_, completed_};
  }

 private:
  std::shared_ptr<PumpJob> TakeLocked() {
    std::shared_ptr<PumpJob> job = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    return job;
  }
  void Finish(const std::shared_ptr<PumpJob>& job) {
    job->Execute();
    std::lock_guard lock(mutex_);
    --running_;
    ++completed_;
    idle_.notify_all();
  }
  // A pool thread ends once it is told to stop and nothing is queued any more.
  void Work() {
    for (;;) {
      std::shared_ptr<PumpJob> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        job = TakeLocked();
      }
      Finish(job);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::shared_ptr<PumpJob>> queue_;
  std::vector<std::thread> workers_;
  std::uint64_t running_ = 0;
  std::uint64_t completed_ = 0;
  bool stopping_ = false;
  std::atomic<Mode> mode_{Mode::kNone};
  EnvironmentProviderImpl environments_;
  CallbackChainImpl chains_;
};

PumpImpl& GetPump() {
  static PumpImpl pump;
  return pump;
}

}  // namespace

bool GetAsyncService(Async::Service** service) {
  PumpImpl& pump = GetPump();
  if (pump.GetMode() == Mode::kNone) return false;
  *service = &pump;
  return true;
}

namespace HostTest::JobPump {

void SetMode(Mode mode, unsigned workers) { GetPump().SetMode(mode, workers); }
Mode GetMode() { return GetPump().GetMode(); }
bool RunOneWork() { return GetPump().RunOne(); }
void WaitIdle() { GetPump().WaitIdle(); }
Counts GetCounts() { return GetPump().GetCounts(); }
int GetThreadEnvironmentId() { return t_environmentId; }
void SetThreadEnvironmentId(int id) { t_environmentId = id; }
void SetMetronomePeriod(std::uint32_t milliseconds) { GetMetronomeImpl().SetPeriod(milliseconds); }
void TickNow() { GetMetronomeImpl().TickNow(); }
std::size_t GetMetronomeWaiterCount() { return GetMetronomeImpl().CountWaits(); }

}  // namespace HostTest::JobPump
