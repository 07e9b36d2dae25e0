// Adaptors that make actions of code shaped like an action's start, and the keep-alive
// that ties data to a started job.
//
// Anything that takes an ActionHandler by reference and returns a std::shared_ptr<Job> (a
// bound member function, a std::function) becomes an Action:
//   - Detail::ActionAdaptor owns the callable and a piece of data, and every job it starts
//     keeps the data alive until the last copy of the job pointer is released;
//   - ActionRefAdaptor refers to a callable owned by its creator and keeps nothing alive;
//   - Detail::CreateActionFactoryExecutorAction builds the real action when it is
//     performed (from a factory bound to a Future's value) and performs it.
// An action may be destroyed as soon as its Perform has returned, so whatever a started
// job still needs must be owned by the job or attached with Detail::AttachLifeCycle.
// Released, a job pointer with data attached releases the job first and the data second.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "enterprise/common/async/action.h"

namespace Async {

// No data: the adaptor attaches nothing to its jobs.
struct EmptyData {};

namespace Detail {

inline constexpr int kLifeCycleAttempts = 8;

// Where keep-alive records are allocated, so that tests can make memory run out. The
// function returns memory of ::operator new, or null for no memory.
using KeepAliveAllocateFunction = void* (*)(std::size_t size);
void* AllocateKeepAlive(std::size_t size);
void FreeKeepAlive(void* memory) noexcept;
KeepAliveAllocateFunction SetKeepAliveAllocatorForTesting(KeepAliveAllocateFunction allocate);

template <typename T>
struct KeepAliveAllocator {
  using value_type = T;
  KeepAliveAllocator() = default;
  template <typename U>
  KeepAliveAllocator(const KeepAliveAllocator<U>&) noexcept {}  // NOLINT: rebinding
  T* allocate(std::size_t count) {
    void* memory = AllocateKeepAlive(count * sizeof(T));
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, std::size_t) noexcept { FreeKeepAlive(memory); }
  friend bool operator==(const KeepAliveAllocator&, const KeepAliveAllocator&) { return true; }
};

// The record behind a job pointer with data attached: a copy of the data and the wrapped
// job. Its end releases the job first and the data second, so a job whose destructor
// still uses the data finds it.
template <typename JobType, typename Data>
class LifeCycleCompletion {
 public:
  explicit LifeCycleCompletion(const Data& data) : data_(data) {}
  LifeCycleCompletion(const LifeCycleCompletion&) = delete;
  LifeCycleCompletion& operator=(const LifeCycleCompletion&) = delete;

  // A job pointer that shares this record's ownership and points at `job`'s object (at
  // nothing when `job` is empty). Allocates nothing.
  static std::shared_ptr<JobType> Bind(std::shared_ptr<LifeCycleCompletion> record,
                                       std::shared_ptr<JobType> job) noexcept {
    JobType* const target = job.get();
    record->job_ = std::move(job);
    return std::shared_ptr<JobType>(std::move(record), target);
  }

 private:
  // Members end in reverse order: the job before the data.
  Data data_;
  std::shared_ptr<JobType> job_;
};

// Allocates the keep-alive record before anything starts, with up to 8 attempts; when all
// fail, std::bad_alloc propagates and nothing has been started.
template <typename JobType, typename Data>
std::shared_ptr<LifeCycleCompletion<JobType, Data>> PrepareLifeCycle(const Data& data) {
  using Record = LifeCycleCompletion<JobType, Data>;
  for (int attempt = 1;; ++attempt) {
    try {
      return std::allocate_shared<Record>(KeepAliveAllocator<Record>(), data);
    } catch (const std::bad_alloc&) {
      if (attempt == kLifeCycleAttempts) throw;
    }
  }
}

// Attaches `data` to a job that has already started. When memory runs out 8 times the job
// is cancelled and returned bare.
template <typename JobType, typename Data>
std::shared_ptr<JobType> AttachLifeCycle(const std::shared_ptr<JobType>& job, const Data& data) {
  std::shared_ptr<LifeCycleCompletion<JobType, Data>> record;
  try {
    record = PrepareLifeCycle<JobType>(data);
  } catch (const std::bad_alloc&) {
    if (job) job->Cancel();
    return job;
  }
  return LifeCycleCompletion<JobType, Data>::Bind(std::move(record), job);
}

template <typename Data>
inline constexpr bool kAttachesData = !std::is_same_v<Data, EmptyData>;

// Starts `start` with the data's keep-alive allocated first.
template <typename Data, typename Start>
std::shared_ptr<Job> StartKeepingAlive(const Data& data, Start&& start) {
  if constexpr (!kAttachesData<Data>) {
    return start();
  } else {
    if (!data) return start();
    auto record = PrepareLifeCycle<Job>(data);
    return LifeCycleCompletion<Job, Data>::Bind(std::move(record), start());
  }
}

// The owning adaptor: the callable and its data live as long as the adaptor; the data is
// released before the callable's bound arguments.
template <typename Callable, typename Data = EmptyData>
class BaseActionAdaptor : public Action {
 public:
  BaseActionAdaptor(Callable callable, Data data)
      : callable_(std::move(callable)), data_(std::move(data)) {}

  std::shared_ptr<Job> Perform(ActionHandler& handler) override {
    return StartKeepingAlive(data_, [&] { return std::invoke(callable_, handler); });
  }

 private:
  Callable callable_;
  Data data_;
};

template <typename Callable, typename Data = EmptyData>
class ActionAdaptor final : public BaseActionAdaptor<Callable, Data> {
 public:
  using BaseActionAdaptor<Callable, Data>::BaseActionAdaptor;
};

template <typename Callable, typename Data = EmptyData>
std::unique_ptr<Action> MakeActionAdaptor(Callable callable, Data data = Data()) {
  return std::make_unique<ActionAdaptor<Callable, Data>>(std::move(callable), std::move(data));
}

// Builds an action with a bound factory (called without arguments, returning a
// std::unique_ptr<Action>) when performed, performs it and destroys it at once.
template <typename Bind, typename Data = EmptyData>
class CreateActionFactoryExecutorAction {
 public:
  class FactoringAction final : public Action {
   public:
    FactoringAction(Bind bind, Data data) : bind_(std::move(bind)), data_(std::move(data)) {}

    std::shared_ptr<Job> Perform(ActionHandler& handler) override {
      return StartKeepingAlive(data_, [&] {
        std::unique_ptr<Action> built = std::invoke(bind_);
        std::shared_ptr<Job> job = built->Perform(handler);
        built.reset();
        return job;
      });
    }

   private:
    Bind bind_;
    Data data_;
  };

  static std::unique_ptr<Action> Create(Bind bind, Data data = Data()) {
    return std::make_unique<FactoringAction>(std::move(bind), std::move(data));
  }
};

}  // namespace Detail

// Refers to a bind owned by its creator, which must outlive every Perform.
template <typename Bind>
class ActionRefAdaptor final : public Action {
 public:
  explicit ActionRefAdaptor(Bind& bind) noexcept : bind_(bind) {}

  std::shared_ptr<Job> Perform(ActionHandler& handler) override {
    return std::invoke(bind_, handler);
  }

 private:
  Bind& bind_;
};

}  // namespace Async
