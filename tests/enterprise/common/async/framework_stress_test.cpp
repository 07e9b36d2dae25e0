// Stress of the job framework: threads that yield at random drive job controls, gateways,
// semaphores, barriers, the asynchronizer, the tail recursion controller and metronome
// listeners at once, and every case checks its invariants along the way and at the end.
// Each case runs without a service and with pools of 1 and 8 workers; the program also
// runs pinned to one core, where preemption decides every interleaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "enterprise/common/async/asynchronizer.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/gateway.h"
#include "enterprise/common/async/job_control.h"
#include "enterprise/common/async/lazy_barrier.h"
#include "enterprise/common/async/metronome.h"
#include "enterprise/common/async/semaphore.h"
#include "enterprise/common/async/service.h"
#include "enterprise/common/async/tail_recursion_controller.h"
#include "enterprise/common/async/waiting_handler.h"
#include "tests/enterprise/common/async/job_pump_mode.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

namespace JobPump = HostTest::JobPump;
using AsyncTest::Latch;
using Flag = Async::Gateway::Flag;

struct ServiceMode {
  const char* name;
  JobPump::Mode mode;
  unsigned workers;
};
constexpr ServiceMode kModes[] = {{"no service", JobPump::Mode::kNone, 0},
                                  {"pool of 1", JobPump::Mode::kPool, 1},
                                  {"pool of 8", JobPump::Mode::kPool, 8}};

constexpr auto kPatience = std::chrono::seconds(60);

using Random = std::mt19937;

int Pick(Random& random, int below) { return static_cast<int>(random() % below); }

// Delays the calling thread by a random few steps of a short spin. A spin, not a yield: on
// a core shared with busy processes every yield hands the core to each of them for a time
// slice, and a case of thousands of runs then takes minutes; where threads share the core,
// preemption still falls at random points of the spin.
void YieldSome(Random& random, int most) {
  constexpr int kPausesPerStep = 64;
  for (int n = Pick(random, most + 1) * kPausesPerStep; n > 0; --n) __builtin_ia32_pause();
}

// Runs posted functions in order on a thread of its own: completions that come from
// another thread whether or not the host runs a service.
class ForeignThread {
 public:
  ForeignThread() : thread_([this] { Run(); }) {}
  ~ForeignThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void Post(std::function<void()> function) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(function));
    }
    wake_.notify_all();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      std::function<void()> function = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      function();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

// A work for the host's service that runs a function once.
class FunctionWork final : public Async::Work {
 public:
  explicit FunctionWork(std::function<void()> function) : function_(std::move(function)) {}
  Common::Error Run() override {
    function_();
    return Common::Success;
  }
  void Discard() override {}

 private:
  std::function<void()> function_;
};

// Runs `function` soon on another thread: a service worker when there is a service, else
// the foreign thread. The service's job and work keep themselves alive.
class Elsewhere {
 public:
  void Run(std::function<void()> function) {
    Async::Service* service = Async::GetService();
    if (service == nullptr) return foreign_.Post(std::move(function));
    struct Running final : Async::ActionHandler {
      explicit Running(std::function<void()> f) : work(std::move(f)) {}
      void Completed(const Common::Error&) override { self.reset(); }
      FunctionWork work;
      std::shared_ptr<Running> self;
    };
    auto running = std::make_shared<Running>(std::move(function));
    running->self = running;
    // The service holds its job until the work has run; the work may be gone when
    // Perform returns.
    Running& ref = *running;
    running.reset();
    service->Perform(ref.work, ref);
  }

 private:
  ForeignThread foreign_;
};

// A barrier whose waiters block on a condition variable at once. std::barrier and atomic
// waits first spin with yields, and on a core shared with busy processes each yield hands
// the core to each of them for a time slice: thousands of phases then take minutes.
class Rendezvous {
 public:
  explicit Rendezvous(int parties) : parties_(parties) {}
  void ArriveAndWait() {
    std::unique_lock lock(mutex_);
    const std::uint64_t phase = phase_;
    if (++arrived_ == parties_) {
      arrived_ = 0;
      ++phase_;
      lock.unlock();
      all_.notify_all();
      return;
    }
    all_.wait(lock, [&] { return phase_ != phase; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_;
  const int parties_;
  int arrived_ = 0;
  std::uint64_t phase_ = 0;
};

// Waits without sleeping until `done` holds; only a failure reaches the limit.
bool Eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Counts its completions and the results that are neither success nor a cancellation;
// the count is the last thing it touches, so a test may destroy it once it has seen it.
class CountingHandler final : public Async::ActionHandler {
 public:
  void Completed(const Common::Error& result) override {
    if (!result.IsSuccess() && !Async::IsCancelled(result)) other.fetch_add(1);
    if (onCompleted) onCompleted();
    calls.fetch_add(1);
  }

  std::function<void()> onCompleted;
  std::atomic<int> other{0};
  std::atomic<int> calls{0};
};

class FrameworkStressTest : public AsyncTest::AssertionsFailTest {
 protected:
  template <typename Body>
  void ForEachMode(Body body) {
    for (const ServiceMode& m : kModes) {
      SCOPED_TRACE(m.name);
      AsyncTest::ScopedJobPumpMode mode(m.mode, m.workers);
      body();
      JobPump::WaitIdle();
      if (HasFailure()) return;
    }
  }
};

// ---- Job control --------------------------------------------------------------------------

// A performer, a completer and two cancellers meet at a barrier for every run of one
// control; the handler hears once per Perform, success or a cancellation.
TEST_F(FrameworkStressTest, ReusedJobControlHandsOverOncePerPerform) {
  constexpr int kRuns = 1000;
  ForEachMode([] {
    Async::JobControl control;
    auto job = std::make_shared<AsyncTest::ScriptedJob>();
    std::atomic<Async::ActionHandler*> performedWith{nullptr};
    // 0 while the Perform runs, 1 once the action started, 2 when it was not started; the
    // completer blocks on it rather than spins, since a spinning completer would hold the
    // one core that the performer needs.
    std::mutex performedMutex;
    std::condition_variable performedSet;
    int performed = 0;
    const auto setPerformed = [&](int from, int to) {
      {
        std::lock_guard lock(performedMutex);
        if (performed != from) return;
        performed = to;
      }
      performedSet.notify_all();
    };
    AsyncTest::ScriptedAction action([&](Async::ActionHandler& h) {
      performedWith.store(&h);
      setPerformed(0, 1);
      return job;
    });
    CountingHandler handler;

    Rendezvous sync(4);
    auto role = [&](int who) {
      Random random(1234 + who);
      for (int run = 0; run < kRuns; ++run) {
        sync.ArriveAndWait();
        YieldSome(random, 8);
        if (who == 0) {
          control.Perform(action, handler, nullptr);
          setPerformed(0, 2);
        } else if (who == 1) {
          std::unique_lock lock(performedMutex);
          performedSet.wait(lock, [&] { return performed != 0; });
          const int state = performed;
          lock.unlock();
          if (state == 1) {
            YieldSome(random, 8);
            performedWith.load()->Completed(
                Pick(random, 2) == 0 ? Common::Success : Async::MakeCancelledError(ERROR_LOCATION));
          }
        } else {
          control.Cancel();
        }
        sync.ArriveAndWait();
        if (who == 0) {
          EXPECT_EQ(handler.calls.exchange(0), 1) << "run " << run;
          std::lock_guard lock(performedMutex);
          performed = 0;
        }
        sync.ArriveAndWait();
      }
    };
    std::vector<std::thread> threads;
    for (int who = 1; who < 4; ++who) threads.emplace_back(role, who);
    role(0);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(handler.other.load(), 0);
  });
}

// ---- Gateway ------------------------------------------------------------------------------

struct GatewayRequest;

struct GatewayRun {
  std::atomic<int> exclusiveHeld{0};
  std::atomic<int> sharedHeld{0};
  std::atomic<int> violations{0};
  std::atomic<std::uint64_t> clock{0};
  std::atomic<int> answered{0};
  std::mutex releasesLock;
  std::deque<GatewayRequest*> releases;
  ForeignThread unblocker;
};

struct GatewayRequest final : Async::ActionHandler {
  enum Release { kInHandler, kOnAnotherThread, kAfterBlocking };

  void Completed(const Common::Error& result) override;
  void GiveBack() {
    (exclusive ? run->exclusiveHeld : run->sharedHeld).fetch_sub(1);
    flag.reset();
  }

  GatewayRun* run = nullptr;
  bool exclusive = false;
  Release release = kInHandler;
  std::unique_ptr<Flag> flag;
  std::shared_ptr<Async::Job> job;
  bool cancelTried = false;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::atomic<int> answers{0};
  std::atomic<bool> granted{false};
  std::atomic<std::uint64_t> grant{0};
};

void GatewayRequest::Completed(const Common::Error& result) {
  answers.fetch_add(1);
  if (!result.IsSuccess()) {
    if (!Async::IsCancelled(result)) run->violations.fetch_add(1);
    run->answered.fetch_add(1);
    return;
  }
  grant.store(run->clock.fetch_add(1));
  granted.store(true);
  if (exclusive) {
    if (run->exclusiveHeld.fetch_add(1) != 0 || run->sharedHeld.load() != 0) {
      run->violations.fetch_add(1);
    }
  } else {
    run->sharedHeld.fetch_add(1);
    if (run->exclusiveHeld.load() != 0) run->violations.fetch_add(1);
  }
  run->answered.fetch_add(1);
  switch (release) {
    case kInHandler:
      return GiveBack();
    case kOnAnotherThread: {
      std::lock_guard lock(run->releasesLock);
      run->releases.push_back(this);
      return;
    }
    case kAfterBlocking: {
      // Blocks until another thread ends a wait; the requests behind this one must not
      // wait for it.
      Async::JobControl control;
      Async::WaitingHandler waiting(1);
      AsyncTest::ScriptedAction blocked([this](Async::ActionHandler& h) {
        run->unblocker.Post([&h] { h.Completed(Common::Success); });
        return std::shared_ptr<Async::Job>();
      });
      control.Perform(blocked, waiting, nullptr);
      waiting.Wait(nullptr);
      return GiveBack();
    }
  }
}

bool ReleaseOneWaiting(GatewayRun& run) {
  GatewayRequest* request = nullptr;
  {
    std::lock_guard lock(run.releasesLock);
    if (run.releases.empty()) return false;
    request = run.releases.front();
    run.releases.pop_front();
  }
  request->GiveBack();
  return true;
}

// At most one exclusive capture, never mixed with shared ones, one answer per request,
// every request not cancelled granted, exclusive grants in the order of the requests,
// and the gateway open at the end.
TEST_F(FrameworkStressTest, RandomCapturesCancelsAndReleasesKeepTheGatewayConsistent) {
  constexpr int kThreads = 4;
  constexpr int kRequests = 600;
  ForEachMode([] {
    GatewayRun run;
    Async::Gateway gateway;
    std::vector<std::unique_ptr<GatewayRequest>> requests(kThreads * kRequests);
    for (auto& request : requests) {
      request = std::make_unique<GatewayRequest>();
      request->run = &run;
    }
    auto requester = [&](int who) {
      Random random(77 + who);
      for (int i = 0; i < kRequests; ++i) {
        GatewayRequest& r = *requests[who * kRequests + i];
        r.exclusive = Pick(random, 10) < 3;
        const int release = Pick(random, 20);
        r.release = release < 12   ? GatewayRequest::kInHandler
                    : release < 17 ? GatewayRequest::kOnAnotherThread
                                   : GatewayRequest::kAfterBlocking;
        r.start = run.clock.fetch_add(1);
        r.job =
            r.exclusive ? gateway.CaptureExclusive(r.flag, r) : gateway.CaptureShared(r.flag, r);
        r.end = run.clock.fetch_add(1);
        if (Pick(random, 5) == 0) {
          YieldSome(random, 3);
          r.cancelTried = true;
          r.job->Cancel();
        }
        if (Pick(random, 2) == 0) ReleaseOneWaiting(run);
        YieldSome(random, 2);
      }
    };
    std::vector<std::thread> threads;
    for (int who = 0; who < kThreads; ++who) threads.emplace_back(requester, who);
    for (std::thread& thread : threads) thread.join();
    ASSERT_TRUE(Eventually([&] {
      while (ReleaseOneWaiting(run)) {
      }
      return run.answered.load() == kThreads * kRequests && run.exclusiveHeld.load() == 0 &&
             run.sharedHeld.load() == 0;
    }));
    JobPump::WaitIdle();

    EXPECT_EQ(run.violations.load(), 0);
    std::vector<const GatewayRequest*> exclusives;
    for (const auto& request : requests) {
      EXPECT_EQ(request->answers.load(), 1);
      EXPECT_TRUE(request->cancelTried || request->granted.load());
      if (request->exclusive && request->granted.load()) exclusives.push_back(request.get());
    }
    std::sort(exclusives.begin(), exclusives.end(),
              [](const GatewayRequest* a, const GatewayRequest* b) { return a->start < b->start; });
    for (std::size_t a = 0; a < exclusives.size(); ++a) {
      for (std::size_t b = a + 1; b < exclusives.size(); ++b) {
        if (exclusives[a]->end < exclusives[b]->start) {
          EXPECT_LT(exclusives[a]->grant.load(), exclusives[b]->grant.load());
        }
      }
    }
    std::unique_ptr<Flag> last;
    AsyncTest::RecordingHandler open;
    const std::shared_ptr<Async::Job> job = gateway.CaptureExclusive(last, open);
    EXPECT_EQ(open.Calls(), 1) << "the gateway is open at the end";
  });
}

// ---- Semaphore ----------------------------------------------------------------------------

// Bound actions complete inline, on the service or on another thread. At most `count` run
// at once, with count 1 they start in the order they were performed, and every unit comes
// back.
TEST_F(FrameworkStressTest, SemaphoreUnderRandomCompletionsKeepsItsLimitAndOrder) {
  constexpr int kThreads = 4;
  constexpr int kActions = 400;
  for (const std::uint32_t count : {1U, 3U}) {
    SCOPED_TRACE(count);
    ForEachMode([count] {
      std::atomic<int> running{0};
      std::atomic<int> violations{0};
      std::atomic<std::uint64_t> clock{0};
      struct Run {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        std::atomic<std::uint64_t> started{0};
        std::unique_ptr<Async::Action> bound;
        Async::JobControl control;
        CountingHandler handler;
      };
      std::vector<std::unique_ptr<Run>> runs(kThreads * kActions);
      Async::Semaphore semaphore(count);
      // Ends before the runs, so that no completion it carries outlives them.
      Elsewhere elsewhere;
      auto performer = [&](int who) {
        Random random(300 + who);
        for (int i = 0; i < kActions; ++i) {
          auto& run = runs[who * kActions + i];
          run = std::make_unique<Run>();
          Run& r = *run;
          const bool inline_ = Pick(random, 3) == 0;
          r.bound = semaphore.Bind(std::make_unique<AsyncTest::ScriptedAction>(
              [&, inline_](Async::ActionHandler& h) -> std::shared_ptr<Async::Job> {
                r.started.store(clock.fetch_add(1));
                if (static_cast<std::uint32_t>(running.fetch_add(1) + 1) > count) {
                  violations.fetch_add(1);
                }
                auto finish = [&running, &h] {
                  running.fetch_sub(1);
                  h.Completed(Common::Success);
                };
                if (inline_) {
                  finish();
                } else {
                  elsewhere.Run(finish);
                }
                return nullptr;
              }));
          r.start = clock.fetch_add(1);
          r.control.Perform(*r.bound, r.handler, nullptr);
          r.end = clock.fetch_add(1);
          YieldSome(random, 2);
        }
      };
      std::vector<std::thread> threads;
      for (int who = 0; who < kThreads; ++who) threads.emplace_back(performer, who);
      for (std::thread& thread : threads) thread.join();
      ASSERT_TRUE(Eventually([&] {
        return std::all_of(runs.begin(), runs.end(),
                           [](const auto& run) { return run->handler.calls.load() == 1; });
      }));
      JobPump::WaitIdle();

      EXPECT_EQ(violations.load(), 0);
      // A unit is given back after its handler heard, on the completing thread: the foreign
      // thread may not have got there yet, and no pump's idleness says when it has.
      EXPECT_TRUE(Eventually([&] { return semaphore.GetRunningCountForTesting() == 0; }));
      if (count != 1) return;
      std::vector<const Run*> sorted;
      for (const auto& run : runs) sorted.push_back(run.get());
      std::sort(sorted.begin(), sorted.end(),
                [](const Run* a, const Run* b) { return a->start < b->start; });
      for (std::size_t a = 0; a < sorted.size(); ++a) {
        for (std::size_t b = a + 1; b < sorted.size(); ++b) {
          if (sorted[a]->end < sorted[b]->start) {
            EXPECT_LT(sorted[a]->started.load(), sorted[b]->started.load());
          }
        }
      }
    });
  }
}

// ---- Barrier and asynchronizer -------------------------------------------------------------

// An action that completes inline or elsewhere, failing now and then, and counts itself
// in flight until just before its completion.
class FlightAction final : public Async::Action {
 public:
  FlightAction(Elsewhere& elsewhere, std::atomic<int>& inFlight, std::atomic<int>& maxInFlight,
               int mode, bool fails)
      : elsewhere_(elsewhere),
        inFlight_(inFlight),
        maxInFlight_(maxInFlight),
        mode_(mode),
        fails_(fails) {}

  std::shared_ptr<Async::Job> Perform(Async::ActionHandler& handler) override {
    const int now = inFlight_.fetch_add(1) + 1;
    int most = maxInFlight_.load();
    while (now > most && !maxInFlight_.compare_exchange_weak(most, now)) {
    }
    auto finish = [&inFlight = inFlight_, &handler, fails = fails_] {
      inFlight.fetch_sub(1);
      handler.Completed(fails ? Common::Error(0x12300A0, ERROR_LOCATION) : Common::Success);
    };
    if (mode_ == 0) {
      finish();
    } else {
      elsewhere_.Run(finish);
    }
    return nullptr;
  }

 private:
  Elsewhere& elsewhere_;
  std::atomic<int>& inFlight_;
  std::atomic<int>& maxInFlight_;
  const int mode_;
  const bool fails_;
};

// The waiter is completed once, after every added action has completed.
TEST_F(FrameworkStressTest, BarrierWaiterComesOnceAfterEveryAction) {
  constexpr int kGroups = 150;
  constexpr int kActions = 12;
  ForEachMode([] {
    std::atomic<int> inFlight{0};
    std::atomic<int> maxInFlight{0};
    Random random(501);
    Elsewhere elsewhere;
    for (int group = 0; group < kGroups; ++group) {
      Async::LazyBarrier barrier;
      for (int i = 0; i < kActions; ++i) {
        FlightAction action(elsewhere, inFlight, maxInFlight, Pick(random, 2),
                            Pick(random, 10) == 0);
        barrier.Add(action);
      }
      std::atomic<int> inFlightAtWait{-1};
      CountingHandler waiter;
      waiter.onCompleted = [&] { inFlightAtWait.store(inFlight.load()); };
      const std::shared_ptr<Async::Job> job =
          Pick(random, 4) == 0 ? barrier.CancelAndWait(waiter) : barrier.Wait(waiter);
      ASSERT_TRUE(Eventually([&] { return waiter.calls.load() > 0; }));
      EXPECT_EQ(waiter.calls.load(), 1);
      EXPECT_EQ(inFlightAtWait.load(), 0) << "group " << group;
    }
    JobPump::WaitIdle();
  });
}

// A reader on another thread hands over actions and may be cancelled on the way; the final
// handler comes once, after every accepted action, which never overlap.
TEST_F(FrameworkStressTest, AsynchronizerFinalHandlerComesOnceWithNothingInFlight) {
  constexpr int kRuns = 100;
  constexpr int kActions = 15;
  ForEachMode([] {
    std::atomic<int> inFlight{0};
    std::atomic<int> maxInFlight{0};
    Random random(601);
    Elsewhere elsewhere;
    ForeignThread readerThread;
    ForeignThread cancellerThread;
    class Reader final : public Async::ActionReader {
     public:
      Reader(ForeignThread& thread, std::function<void(Async::ActionConsumer&)> push)
          : thread_(thread), push_(std::move(push)) {}
      std::shared_ptr<Async::Job> Read(Async::ActionConsumer& consumer,
                                       Async::ActionHandler& handler) override {
        auto job = std::make_shared<AsyncTest::ScriptedJob>();
        thread_.Post([this, &consumer, &handler, job] {
          push_(consumer);
          handler.Completed(job->Cancels() > 0 ? Async::MakeCancelledError(ERROR_LOCATION)
                                               : Common::Success);
        });
        return job;
      }

     private:
      ForeignThread& thread_;
      std::function<void(Async::ActionConsumer&)> push_;
    };
    for (int run = 0; run < kRuns; ++run) {
      std::vector<std::pair<int, bool>> plan;
      for (int i = 0; i < kActions; ++i) {
        plan.emplace_back(Pick(random, 2), Pick(random, 20) == 0);
      }
      std::unique_ptr<Async::ActionReader> reader =
          std::make_unique<Reader>(readerThread, [&, plan](Async::ActionConsumer& consumer) {
            for (const auto& [mode, fails] : plan) {
              std::unique_ptr<Async::Action> action =
                  std::make_unique<FlightAction>(elsewhere, inFlight, maxInFlight, mode, fails);
              if (!consumer.Consume(action).IsSuccess()) return;
            }
          });
      std::atomic<int> inFlightAtEnd{-1};
      CountingHandler final;
      final.onCompleted = [&] { inFlightAtEnd.store(inFlight.load()); };
      std::shared_ptr<Async::Job> job = Async::ExecuteSequentially(reader, final);
      if (Pick(random, 3) == 0) cancellerThread.Post([job] { job->Cancel(); });
      ASSERT_TRUE(Eventually([&] { return final.calls.load() > 0; }));
      // The canceller may still hold a share of the job; it is done with it soon.
      ASSERT_TRUE(Eventually([&] { return job.use_count() == 1; }));
      EXPECT_EQ(final.calls.load(), 1);
      EXPECT_EQ(inFlightAtEnd.load(), 0) << "run " << run;
    }
    EXPECT_EQ(maxInFlight.load(), 1);
    JobPump::WaitIdle();
  });
}

// ---- Tail recursion controller -----------------------------------------------------------

// Every release is one turn: threads call Continue at once, and steps sometimes release
// one more from inside.
TEST_F(FrameworkStressTest, ContinueStormRunsOneStepPerRelease) {
  constexpr int kThreads = 4;
  constexpr int kContinues = 4000;
  ForEachMode([] {
    class Counter final : public Async::TailRecursionController,
                          public std::enable_shared_from_this<Counter> {
     public:
      std::atomic<int> steps{0};
      std::atomic<int> releases{0};
      std::atomic<int> inner{0};

     protected:
      std::shared_ptr<void> KeepAlive() override { return shared_from_this(); }
      void ProcessStep() override {
        // Every seventh step releases one more turn from inside.
        if (steps.fetch_add(1) % 7 == 0) {
          releases.fetch_add(1);
          inner.fetch_add(1);
          Continue();
        }
      }
    };
    auto counter = std::make_shared<Counter>();
    auto storm = [&](int who) {
      Random random(900 + who);
      for (int i = 0; i < kContinues; ++i) {
        counter->releases.fetch_add(1);
        counter->Continue();
        YieldSome(random, 1);
      }
    };
    std::vector<std::thread> threads;
    for (int who = 0; who < kThreads; ++who) threads.emplace_back(storm, who);
    for (std::thread& thread : threads) thread.join();
    ASSERT_TRUE(Eventually([&] { return counter->steps.load() == counter->releases.load(); }));
    JobPump::WaitIdle();
    EXPECT_EQ(counter->steps.load(), counter->releases.load());
    EXPECT_GT(counter->inner.load(), 0);
  });
}

// ---- Metronome ----------------------------------------------------------------------------

// Listeners started and stopped at random against a tick every millisecond: no tick after
// Stop returned, one completion per listener.
TEST_F(FrameworkStressTest, MetronomeStartAndStopAgainstAFastTick) {
  constexpr int kThreads = 4;
  constexpr int kListeners = 300;
  for (const ServiceMode& m : kModes) {
    if (m.mode == JobPump::Mode::kNone) continue;  // The metronome is the service's.
    SCOPED_TRACE(m.name);
    AsyncTest::ScopedJobPumpMode mode(m.mode, m.workers);
    JobPump::SetMetronomePeriod(1);
    Async::Metronome& metronome = *Async::GetService()->GetMetronomeSource()->GetMetronome(1);
    std::atomic<int> late{0};
    std::atomic<int> ticks{0};
    class Listener final : public Async::MetronomeListener {
     public:
      Listener(std::atomic<int>& late, std::atomic<int>& ticks) : late_(late), ticks_(ticks) {}
      void Completed(const Common::Error& result) override {
        completions.fetch_add(1);
        MetronomeListener::Completed(result);
      }
      std::atomic<bool> stopped{false};
      std::atomic<int> completions{0};

     protected:
      bool OnTick() override {
        ticks_.fetch_add(1);
        if (stopped.load()) late_.fetch_add(1);
        return false;
      }

     private:
      std::atomic<int>& late_;
      std::atomic<int>& ticks_;
    };
    auto churn = [&](int who) {
      Random random(1100 + who);
      for (int i = 0; i < kListeners; ++i) {
        Listener listener(late, ticks);
        listener.Start(metronome);
        // Now and then the listener lives until its tick has come, so that ticks race
        // with stops on their way out too.
        if (Pick(random, 3) == 0) {
          EXPECT_TRUE(Eventually([&] { return listener.completions.load() > 0; }));
        } else {
          YieldSome(random, 40);
        }
        listener.Stop();
        listener.stopped.store(true);
        EXPECT_EQ(listener.completions.load(), 1);
      }
    };
    std::vector<std::thread> threads;
    for (int who = 0; who < kThreads; ++who) threads.emplace_back(churn, who);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(late.load(), 0);
    EXPECT_GT(ticks.load(), 0);
    EXPECT_EQ(JobPump::GetMetronomeWaiterCount(), 0U);
  }
}

}  // namespace
