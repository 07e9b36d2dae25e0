// Benchmarks of the job framework, each case beside a peer built from the standard library.
//
// A run without a service unless a case names one. Cases that take /N do N actions or
// requests per iteration. The counter "allocs" is the calls of the global operator new per
// iteration (every thread's). After the runs a table gives each case's time over its
// peer's, or over the reference named there, with the target it has to meet.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <semaphore>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "enterprise/common/async/action_sequence.h"
#include "enterprise/common/async/asynchronizer.h"
#include "enterprise/common/async/gateway.h"
#include "enterprise/common/async/job_control.h"
#include "enterprise/common/async/semaphore.h"
#include "enterprise/common/async/waiting_handler.h"
#include "host/jobpump/test_control.h"

namespace {
// Constant initialisation makes the counter ready before any dynamic initialiser runs, so an
// operator new called while statics are still being set up already finds it usable.
constinit std::atomic<std::uint64_t> g_allocations{0};

// Shared by the throwing forms of operator new. Relaxed order is enough, because the counter is a
// plain tally and no other data is published through it.
void* CountedAllocate(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, so a request for zero bytes asks for one; null then means only that
  // memory has run out.
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
// Counts by itself rather than through CountedAllocate, which throws: in a noexcept function that
// would end the program, while callers of this form expect null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
// All four deletes end in free because every replaced new takes its block from malloc. The sized
// forms ignore the size.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

namespace JobPump = HostTest::JobPump;

// Counts the allocations of the benchmark's loop; threaded cases count on their first
// thread, over every thread's iterations.
class AllocationMeter {
 public:
  // Construct it after the setup and right before the loop, since whatever is allocated between
  // here and the destructor is charged to the iterations. Declared last, it is also destroyed
  // before the fixtures of the case.
  explicit AllocationMeter(benchmark::State& state) : state_(state) {
    if (state_.thread_index() == 0) start_ = g_allocations.load();
  }
  ~AllocationMeter() {
    // The library adds up the counters of all threads, so a value set by one thread alone comes
    // out unchanged.
    if (state_.thread_index() != 0) return;
    // iterations() is the count of one thread. With 8 threads of 1000 iterations and 16000
    // allocations, the counter shows 16000 / 8000 = 2.
    const double iterations = static_cast<double>(state_.iterations()) * state_.threads();
    state_.counters["allocs"] =
        static_cast<double>(g_allocations.load() - start_) / (iterations > 0 ? iterations : 1);
  }

 private:
  benchmark::State& state_;
  std::uint64_t start_ = 0;
};

// Completes inside its Perform.
class SyncAction final : public Async::Action {
 public:
  std::shared_ptr<Async::Job> Perform(Async::ActionHandler& handler) override {
    // The handler hears of the end before Perform returns, so callers must be ready for the
    // completion beforehand; the null result says that no job is left running.
    handler.Completed(Common::Success);
    return nullptr;
  }
};

// Counts its completions, from whichever thread: a run handed to the pump's worker is
// completed there. The count is the last thing Completed touches, so a waiter that has seen
// it may let the handler go.
class CountingHandler final : public Async::ActionHandler {
 public:
  // The release pairs with the acquire load in WaitFor: a thread that sees the new count also sees
  // everything the completing thread did before it.
  void Completed(const Common::Error&) override { calls.fetch_add(1, std::memory_order_release); }
  // Returns once `count` completions have come.
  void WaitFor(std::uint64_t count) const {
    while (calls.load(std::memory_order_acquire) < count) std::this_thread::yield();
  }
  std::atomic<std::uint64_t> calls{0};
};

// ---- Job control ----------------------------------------------------------------------------

void JobControlSyncRun(benchmark::State& state) {
  Async::JobControl control;
  SyncAction action;
  CountingHandler handler;
  AllocationMeter meter(state);
  // SyncAction completes within the call, so the loop needs no wait between iterations.
  for (auto _ : state) control.Perform(action, handler, nullptr);
  benchmark::DoNotOptimize(handler.calls);
}

void Peer_FunctionCallExchange(benchmark::State& state) {
  std::uint64_t calls = 0;
  const std::function<void()> call = [&calls] { ++calls; };
  std::atomic<bool> flag{false};
  AllocationMeter meter(state);
  // One indirect call and one atomic exchange on a flag no other thread touches. Only the first
  // exchange finds false, but the cost does not depend on the value.
  for (auto _ : state) {
    call();
    benchmark::DoNotOptimize(flag.exchange(true));
  }
  benchmark::DoNotOptimize(calls);
}

// ---- Waiting handler ------------------------------------------------------------------------

// A second thread that answers one request at a time; the request travels through a mutex
// and a condition variable, as the peer's first leg does.
class Answerer {
 public:
  Answerer() : thread_([this] { Run(); }) {}
  ~Answerer() {
    // The null request goes through the same slot as the others and would replace one that has not
    // been picked up yet; join then waits until a request already running has returned.
    Post(nullptr);
    thread_.join();
  }
  // Null stops the thread.
  void Post(std::function<void()> request) {
    {
      std::lock_guard lock(mutex_);
      // There is a single slot and no queue, so a caller must have had its answer before it posts
      // again. Both round trips keep to this by waiting in each iteration.
      request_ = std::move(request);
      pending_ = true;
    }
    // Notified after the lock is released, so that the woken thread does not run straight into a
    // mutex still held here.
    wake_.notify_one();
  }

 private:
  void Run() {
    for (;;) {
      std::function<void()> request;
      {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wakeups and also a Post that came before this thread began
        // to wait, whose notification nobody received.
        wake_.wait(lock, [this] { return pending_; });
        pending_ = false;
        // The request moves into a local and runs after the lock is released. Its answer can let
        // the other thread Post again before request() has returned; that Post then fills the slot
        // without touching the function being executed.
        request = std::move(request_);
      }
      if (!request) return;
      request();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void()> request_;
  // Kept apart from request_ because an empty function is itself a message, the one to stop;
  // testing request_ alone could not tell it from an empty slot.
  bool pending_ = false;
  // Must stay the last member: members are initialised in order of declaration, and Run uses the
  // mutex, the condition variable and the flag as soon as the thread starts.
  std::thread thread_;
};

void WaitingHandlerRoundTrip(benchmark::State& state) {
  Answerer answerer;
  Async::JobControl control;
  Async::WaitingHandler waiting(1);
  Async::ActionHandler* pending = nullptr;
  // Built once and copied into each Post, just as the peer does with its answer, so the first leg
  // costs both sides the same. It reads pending when it runs, not when it is created.
  const std::function<void()> complete = [&pending] { pending->Completed(Common::Success); };
  class HandOver final : public Async::Action {
   public:
    HandOver(Answerer& answerer, Async::ActionHandler*& pending,
             const std::function<void()>& complete)
        : answerer_(answerer), pending_(pending), complete_(complete) {}
    std::shared_ptr<Async::Job> Perform(Async::ActionHandler& handler) override {
      // Stored before Post, whose mutex makes the write visible to the answering thread. In the
      // other order that thread could call Completed through a null or stale pointer.
      pending_ = &handler;
      answerer_.Post(complete_);
      return nullptr;
    }

   private:
    Answerer& answerer_;
    Async::ActionHandler*& pending_;
    const std::function<void()>& complete_;
  } action(answerer, pending, complete);
  AllocationMeter meter(state);
  for (auto _ : state) {
    control.Perform(action, waiting, nullptr);
    // Blocks until the answering thread has completed the handler, which closes the round trip and
    // frees the request slot for the next iteration.
    benchmark::DoNotOptimize(waiting.Wait(nullptr));
  }
}

void Peer_CondVarPingPong(benchmark::State& state) {
  Answerer answerer;
  struct Reply {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
  } reply;
  const std::function<void()> answer = [&reply] {
    {
      std::lock_guard lock(reply.mutex);
      reply.done = true;
    }
    reply.answered.notify_one();
  };
  AllocationMeter meter(state);
  for (auto _ : state) {
    answerer.Post(answer);
    std::unique_lock lock(reply.mutex);
    reply.answered.wait(lock, [&reply] { return reply.done; });
    // Cleared under the lock and before the next Post; left set, it would let the next wait return
    // at once without a round trip.
    reply.done = false;
  }
}

// ---- Sequence -------------------------------------------------------------------------------

void RunSequence(benchmark::State& state) {
  // One action object is added N times. It and the sequence are built before the meter starts, so
  // only the runs are counted.
  const auto action = std::make_shared<SyncAction>();
  Async::ActionSequence sequence;
  for (std::int64_t i = 0; i < state.range(0); ++i) sequence.Add(action);
  CountingHandler handler;
  AllocationMeter meter(state);
  // The handler's count is never reset, so each iteration waits for a total: the first for 1, the
  // second for 2.
  std::uint64_t runs = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sequence.Perform(handler));
    // A tick may have handed the rest of the run to the pump's worker: the iteration ends
    // with the run.
    handler.WaitFor(++runs);
  }
}

void SequenceRun(benchmark::State& state) { RunSequence(state); }

// Every continuation on the same thread starts and stops a metronome wait.
void SequenceRunService(benchmark::State& state) {
  JobPump::SetMode(JobPump::Mode::kPool, 1);
  RunSequence(state);
  // By now RunSequence has waited for its last run and destroyed its sequence and handler. Without
  // this reset the cases that follow would run with the service still on.
  JobPump::SetMode(JobPump::Mode::kNone, 0);
}

void Peer_FunctionLoop(benchmark::State& state) {
  std::uint64_t calls = 0;
  const std::function<void()> call = [&calls] { ++calls; };
  AllocationMeter meter(state);
  for (auto _ : state) {
    for (std::int64_t i = 0; i < state.range(0); ++i) call();
  }
  benchmark::DoNotOptimize(calls);
}

// ---- Gateway --------------------------------------------------------------------------------

void GatewayUncontended(benchmark::State& state) {
  Async::Gateway gateway;
  CountingHandler handler;
  AllocationMeter meter(state);
  for (auto _ : state) {
    // Declared inside the loop so that it is destroyed at the end of each iteration, which gives
    // the capture back. The next request then finds the gateway free, as the peer's lock follows
    // its own unlock.
    std::unique_ptr<Async::Gateway::Flag> flag;
    benchmark::DoNotOptimize(gateway.CaptureExclusive(flag, handler));
  }
}

void Peer_SharedMutex(benchmark::State& state) {
  std::shared_mutex mutex;
  AllocationMeter meter(state);
  for (auto _ : state) {
    mutex.lock();
    mutex.unlock();
  }
}

Async::Gateway& ContendedGateway() {
  // All threads of the case compete for this one object; the language guarantees that it is
  // initialised once, even when they arrive together.
  static Async::Gateway gateway;
  return gateway;
}

// Each handler gives its capture back at once; a thread asks again once it was answered.
void GatewayContended(benchmark::State& state) {
  class Releasing final : public Async::ActionHandler {
   public:
    void Completed(const Common::Error&) override {
      // The release comes before the store to answered. Once that store is seen, the owning thread
      // may start its next request with the same flag or leave the loop and destroy the handler,
      // so nothing here may be touched afterwards.
      flag.reset();
      answered.store(true, std::memory_order_release);
    }
    std::unique_ptr<Async::Gateway::Flag> flag;
    std::atomic<bool> answered{false};
  } handler;
  AllocationMeter meter(state);
  for (auto _ : state) {
    // Cleared before the request, because the answer may arrive while CaptureExclusive is still
    // running. Clearing afterwards could wipe out that answer and leave the loop below spinning
    // forever.
    handler.answered.store(false, std::memory_order_relaxed);
    // Holds the returned job until the end of the iteration, past the wait for the answer.
    const std::shared_ptr<Async::Job> job =
        ContendedGateway().CaptureExclusive(handler.flag, handler);
    while (!handler.answered.load(std::memory_order_acquire)) std::this_thread::yield();
  }
}

std::shared_mutex& ContendedMutex() {
  static std::shared_mutex mutex;
  return mutex;
}

void Peer_SharedMutexContended(benchmark::State& state) {
  AllocationMeter meter(state);
  for (auto _ : state) {
    ContendedMutex().lock();
    ContendedMutex().unlock();
  }
}

// N shared requests queue behind an exclusive capture; its release grants them all.
void GatewaySharedQueued(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  // Allocated before the meter starts and reused by every iteration, so the vector itself does not
  // show in the allocations.
  std::vector<std::unique_ptr<Async::Gateway::Flag>> flags(count);
  CountingHandler handler;
  AllocationMeter meter(state);
  for (auto _ : state) {
    // A new gateway is made for each iteration, already captured through this flag, so its
    // construction is part of the measured time and is spread over the N requests.
    std::unique_ptr<Async::Gateway::Flag> exclusive;
    Async::Gateway gateway(exclusive);
    for (auto& flag : flags) benchmark::DoNotOptimize(gateway.CaptureShared(flag, handler));
    exclusive.reset();
    // Gives back the shared captures while the gateway still exists, and leaves the slots empty
    // for the next iteration.
    for (auto& flag : flags) flag.reset();
  }
}

// ---- Semaphore ------------------------------------------------------------------------------

void SemaphoreRun(benchmark::State& state) {
  Async::Semaphore semaphore(1);
  CountingHandler handler;
  AllocationMeter meter(state);
  for (auto _ : state) {
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      // Each pass makes and binds an action of its own, so at least one allocation per action is
      // part of what is measured.
      const std::unique_ptr<Async::Action> bound = semaphore.Bind(std::make_unique<SyncAction>());
      benchmark::DoNotOptimize(bound->Perform(handler));
    }
  }
}

void Peer_CountingSemaphore(benchmark::State& state) {
  // Starts at its maximum of 1, so each release must follow an acquire. On a single thread that
  // order also means that acquire never has to block.
  std::counting_semaphore<1> semaphore(1);
  std::uint64_t calls = 0;
  const std::function<void()> call = [&calls] { ++calls; };
  AllocationMeter meter(state);
  for (auto _ : state) {
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      semaphore.acquire();
      call();
      semaphore.release();
    }
  }
  benchmark::DoNotOptimize(calls);
}

// ---- Asynchronizer --------------------------------------------------------------------------

// Hands over N actions that complete inside their Perform, then ends, all inside Read.
class SyncReader final : public Async::ActionReader {
 public:
  explicit SyncReader(std::int64_t count) : count_(count) {}
  std::shared_ptr<Async::Job> Read(Async::ActionConsumer& consumer,
                                   Async::ActionHandler& handler) override {
    for (std::int64_t i = 0; i < count_; ++i) {
      // Made anew on each pass, since the consumer is handed an owning pointer by reference.
      std::unique_ptr<Async::Action> action = std::make_unique<SyncAction>();
      if (!consumer.Consume(action).IsSuccess()) break;
    }
    handler.Completed(Common::Success);
    return nullptr;
  }

 private:
  const std::int64_t count_;
};

void AsynchronizerRun(benchmark::State& state) {
  CountingHandler handler;
  AllocationMeter meter(state);
  for (auto _ : state) {
    // A reader is built per iteration and counted with it; spread over N actions, this fixed cost
    // weighs more at 100 than at 10000.
    std::unique_ptr<Async::ActionReader> reader = std::make_unique<SyncReader>(state.range(0));
    benchmark::DoNotOptimize(Async::ExecuteSequentially(reader, handler));
  }
}

// ---- Ratio table ----------------------------------------------------------------------------

// One row: a case over its peer (or a reference case), both per action when `perAction`,
// against a target ratio (0: reported only).
struct Ratio {
  // Both names must equal the reported ones to the letter, suffixes such as "/10000" included,
  // because Finalize looks them up by string and leaves out a row it cannot match.
  const char* measured;
  const char* reference;
  double target;
  bool perAction;
};

// The rows that set a case against itself at another size check that the cost per action stays
// nearly flat. If 10000 requests took 2000000 ns and 100 took 18000 ns, that would be 200 over
// 180, or 1.11, within 1.3.
constexpr Ratio kRatios[] = {
    {"JobControlSyncRun", "Peer_FunctionCallExchange", 6, false},
    {"WaitingHandlerRoundTrip", "Peer_CondVarPingPong", 1.5, false},
    {"SequenceRun/10000", "Peer_FunctionLoop/10000", 0, false},
    {"SequenceRun/10000", "JobControlSyncRun", 10, true},
    {"SequenceRunService/10000", "SequenceRun/10000", 0, false},
    {"GatewayUncontended", "Peer_SharedMutex", 15, false},
    {"GatewayContended/real_time/threads:8", "Peer_SharedMutexContended/real_time/threads:8", 0,
     false},
    {"GatewaySharedQueued/10000", "GatewaySharedQueued/100", 1.3, true},
    {"SemaphoreRun/10000", "Peer_CountingSemaphore/10000", 1, false},
    {"AsynchronizerRun/10000", "AsynchronizerRun/100", 1.3, true},
};

// The count of actions per iteration that a name's "/N" gives, 1 without one.
double ActionsOf(const std::string& name) {
  // Only the part after the first slash counts: "SequenceRun/10000" gives 10000, while
  // "GatewayContended/real_time/threads:8" goes on with a letter and gives 1. The digit test also
  // keeps std::stod from throwing on such text.
  const std::size_t slash = name.find('/');
  if (slash == std::string::npos) return 1;
  const std::string rest = name.substr(slash + 1);
  return rest.empty() || rest[0] < '0' || rest[0] > '9' ? 1 : std::stod(rest);
}

class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Aggregates such as means are passed over, as are failed runs, so only measured times reach
      // the tables.
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      // A name reported again overwrites its earlier entry, so with repeated runs under one name
      // the last one stands.
      Measure& measure = measures_[run.benchmark_name()];
      // The adjusted time is per iteration in the unit of the case, and the multiplier is that
      // unit's count per second: 250 us becomes 250 * 1e9 / 1e6 = 250000 ns. Without this, cases
      // shown in microseconds could not be set against those in nanoseconds.
      measure.nanoseconds =
          run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const auto allocations = run.counters.find("allocs");
      if (allocations != run.counters.end()) measure.allocations = allocations->second;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-38s %-46s %12s %12s %8s %7s %6s\n", "case", "over", "case ns", "over ns",
                "ratio", "target", "");
    for (const Ratio& ratio : kRatios) {
      const auto measured = measures_.find(ratio.measured);
      const auto reference = measures_.find(ratio.reference);
      // A run narrowed by a filter lacks some cases; their rows are dropped instead of being
      // divided by nothing.
      if (measured == measures_.end() || reference == measures_.end()) continue;
      double a = measured->second.nanoseconds;
      double b = reference->second.nanoseconds;
      if (ratio.perAction) {
        // Each side is divided by its own count, so a sequence of 10000 can stand over a case that
        // performs one action per iteration.
        a /= ActionsOf(ratio.measured);
        b /= ActionsOf(ratio.reference);
      }
      const double value = a / b;
      std::printf("%-38s %-46s %12.1f %12.1f %8.2f", ratio.measured, ratio.reference, a, b, value);
      if (ratio.target > 0) {
        // A ratio equal to the target still counts as met.
        std::printf(" %7.2f %6s", ratio.target, value <= ratio.target ? "met" : "MISSED");
      }
      std::printf("\n");
    }
    std::printf("\n%-46s %10s\n", "case", "allocs");
    for (const auto& [name, measure] : measures_) {
      std::printf("%-46s %10.2f\n", name.c_str(), measure.allocations);
    }
  }

 private:
  struct Measure {
    double nanoseconds = 0;
    double allocations = 0;
  };
  // Filled batch by batch in ReportRuns and read in Finalize; being ordered, it prints the
  // allocation table sorted by name.
  std::map<std::string, Measure> measures_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("JobControlSyncRun", JobControlSyncRun);
  benchmark::RegisterBenchmark("Peer_FunctionCallExchange", Peer_FunctionCallExchange);
  benchmark::RegisterBenchmark("WaitingHandlerRoundTrip", WaitingHandlerRoundTrip);
  benchmark::RegisterBenchmark("Peer_CondVarPingPong", Peer_CondVarPingPong);
  benchmark::RegisterBenchmark("SequenceRun", SequenceRun)
      ->Arg(10000)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Peer_FunctionLoop", Peer_FunctionLoop)
      ->Arg(10000)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("SequenceRunService", SequenceRunService)
      ->Arg(10000)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("GatewayUncontended", GatewayUncontended);
  benchmark::RegisterBenchmark("Peer_SharedMutex", Peer_SharedMutex);
  // These settings add "/real_time/threads:8" to the name, which kRatios spells out; changing them
  // here means changing the table too.
  benchmark::RegisterBenchmark("GatewayContended", GatewayContended)->Threads(8)->UseRealTime();
  benchmark::RegisterBenchmark("Peer_SharedMutexContended", Peer_SharedMutexContended)
      ->Threads(8)
      ->UseRealTime();
  benchmark::RegisterBenchmark("GatewaySharedQueued", GatewaySharedQueued)
      ->Arg(100)
      ->Arg(10000)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("SemaphoreRun", SemaphoreRun)
      ->Arg(10000)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Peer_CountingSemaphore", Peer_CountingSemaphore)
      ->Arg(10000)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("AsynchronizerRun", AsynchronizerRun)
      ->Arg(100)
      ->Arg(10000)
      ->Unit(benchmark::kMicrosecond);

  // Takes the library's own flags out of argv, so whatever the next check still finds is unknown
  // and ends the program.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // A missed target shows only in the printed table; the exit status stays 0.
  return 0;
}
