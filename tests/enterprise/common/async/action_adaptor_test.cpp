#include "enterprise/common/async/action_adaptor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>

#include "enterprise/common/async/error.h"
#include "enterprise/common/async/future.h"
#include "enterprise/common/async/job_control.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

class ActionAdaptorTest : public AsyncTest::AssertionsFailTest {};
class AttachLifeCycleTest : public AsyncTest::AssertionsFailTest {};
class FactoringActionTest : public AsyncTest::AssertionsFailTest {};
class ActionRefAdaptorTest : public AsyncTest::AssertionsFailTest {};

using AsyncTest::RecordingHandler;
using AsyncTest::ScriptedJob;
using JobFunction = std::function<std::shared_ptr<Async::Job>(Async::ActionHandler&)>;

bool SameOwner(const std::shared_ptr<Async::Job>& a, const std::shared_ptr<Async::Job>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

TEST_F(ActionAdaptorTest, EmptyDataLeavesTheJobPointerAsItIs) {
  auto job = std::make_shared<ScriptedJob>();
  auto action = Async::Detail::MakeActionAdaptor(
      JobFunction([&](Async::ActionHandler&) { return job; }), std::shared_ptr<int>());
  RecordingHandler handler;
  const std::shared_ptr<Async::Job> started = action->Perform(handler);
  EXPECT_TRUE(SameOwner(started, job));
}

TEST_F(ActionAdaptorTest, DataLivesWithTheReturnedPointerNotWithTheAdaptor) {
  for (bool completesInside : {false, true}) {
    SCOPED_TRACE(completesInside ? "completed inside Perform" : "running");
    auto data = std::make_shared<int>(5);
    const std::weak_ptr<int> watch = data;
    auto job = std::make_shared<ScriptedJob>();
    auto action = Async::Detail::MakeActionAdaptor(
        JobFunction([&](Async::ActionHandler& h) -> std::shared_ptr<Async::Job> {
          if (!completesInside) return job;
          h.Completed(Common::Success);
          return nullptr;
        }),
        std::move(data));
    RecordingHandler handler;
    std::shared_ptr<Async::Job> started = action->Perform(handler);
    action.reset();
    EXPECT_EQ(started.get(), completesInside ? nullptr : job.get());
    EXPECT_FALSE(SameOwner(started, job));
    EXPECT_FALSE(watch.expired());
    started.reset();
    EXPECT_TRUE(watch.expired());
  }
}

// A job that looks at the data when it ends.
class DataWatchingJob : public Async::BaseJob {
 public:
  explicit DataWatchingJob(std::weak_ptr<int> data, bool& dataAliveAtEnd)
      : data_(std::move(data)), dataAliveAtEnd_(dataAliveAtEnd) {}
  ~DataWatchingJob() override { dataAliveAtEnd_ = !data_.expired(); }
  void Cancel() override {}

 private:
  std::weak_ptr<int> data_;
  bool& dataAliveAtEnd_;
};

TEST_F(ActionAdaptorTest, ReleasingTheJobPointerReleasesTheJobBeforeTheData) {
  auto data = std::make_shared<int>(1);
  bool dataAliveAtEnd = false;
  const std::weak_ptr<int> watch = data;
  auto action = Async::Detail::MakeActionAdaptor(
      JobFunction([&](Async::ActionHandler&) -> std::shared_ptr<Async::Job> {
        return std::make_shared<DataWatchingJob>(watch, dataAliveAtEnd);
      }),
      std::move(data));
  RecordingHandler handler;
  std::shared_ptr<Async::Job> started = action->Perform(handler);
  action.reset();
  started.reset();
  EXPECT_TRUE(dataAliveAtEnd);
  EXPECT_TRUE(watch.expired());
}

// Makes the next `failures` keep-alive allocations fail and counts every attempt.
class FailingKeepAlive {
 public:
  explicit FailingKeepAlive(int failures) {
    remaining_ = failures;
    attempts_ = 0;
    previous_ = Async::Detail::SetKeepAliveAllocatorForTesting(&Allocate);
  }
  ~FailingKeepAlive() { Async::Detail::SetKeepAliveAllocatorForTesting(previous_); }
  int Attempts() const { return attempts_; }

 private:
  static void* Allocate(std::size_t size) {
    ++attempts_;
    if (remaining_ > 0) {
      --remaining_;
      return nullptr;
    }
    return ::operator new(size, std::nothrow);
  }
  static inline int remaining_ = 0;
  static inline int attempts_ = 0;
  Async::Detail::KeepAliveAllocateFunction previous_;
};

TEST_F(AttachLifeCycleTest, ExhaustedMemoryCancelsAStartedJobOnceAndStartsNothingNew) {
  struct Case {
    const char* name;
    int failures;
    int expectedAttempts;
    bool expectedWrapped;
  };
  const Case cases[] = {{"eight failures", 8, 8, false}, {"seven failures", 7, 8, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One step: the job has started before the data is attached.
    {
      auto job = std::make_shared<ScriptedJob>();
      const std::shared_ptr<Async::Job> plain = job;
      FailingKeepAlive failing(c.failures);
      const std::shared_ptr<Async::Job> attached =
          Async::Detail::AttachLifeCycle(plain, std::make_shared<int>(2));
      EXPECT_EQ(failing.Attempts(), c.expectedAttempts);
      EXPECT_EQ(attached.get(), job.get());
      EXPECT_EQ(!SameOwner(attached, plain), c.expectedWrapped);
      EXPECT_EQ(job->Cancels(), c.expectedWrapped ? 0 : 1);
    }
    // Two steps: the owning adaptor allocates before it starts anything.
    {
      int starts = 0;
      auto job = std::make_shared<ScriptedJob>();
      auto action = Async::Detail::MakeActionAdaptor(JobFunction([&](Async::ActionHandler&) {
                                                       ++starts;
                                                       return job;
                                                     }),
                                                     std::make_shared<int>(3));
      RecordingHandler handler;
      FailingKeepAlive failing(c.failures);
      if (c.expectedWrapped) {
        EXPECT_EQ(action->Perform(handler).get(), job.get());
        EXPECT_EQ(starts, 1);
      } else {
        EXPECT_THROW(action->Perform(handler), std::bad_alloc);
        EXPECT_EQ(starts, 0);
      }
      EXPECT_EQ(failing.Attempts(), c.expectedAttempts);
      EXPECT_EQ(job->Cancels(), 0);
    }
  }
}

TEST_F(AttachLifeCycleTest, AnAdaptorThatCannotKeepItsDataFailsItsRunUnderAJobControl) {
  auto action = Async::Detail::MakeActionAdaptor(
      JobFunction([](Async::ActionHandler&) { return std::shared_ptr<Async::Job>(); }),
      std::make_shared<int>(4));
  Async::JobControl control;
  RecordingHandler handler;
  FailingKeepAlive failing(8);
  control.Perform(*action, handler, nullptr);
  EXPECT_EQ(handler.Last().GetCode(), Async::kStdExceptionThrown);
}

class Factory {
 public:
  std::unique_ptr<Async::Action> Make(int value) const {
    seen = value;
    return std::make_unique<AsyncTest::ScriptedAction>([this](Async::ActionHandler& h) {
      h.Completed(Common::Error(0x1230000 + seen, ERROR_LOCATION));
      return std::shared_ptr<Async::Job>();
    });
  }
  mutable int seen = 0;
};

TEST_F(FactoringActionTest, ReadsTheFutureWhenPerformedAndDropsTheBuiltAction) {
  auto factory = std::make_shared<Factory>();
  Async::Future<int> future;
  auto bind = std::bind(&Factory::Make, factory, future);
  auto action = Async::Detail::CreateActionFactoryExecutorAction<decltype(bind)>::Create(bind);
  *future.Holder() = 9;
  RecordingHandler handler;
  EXPECT_EQ(action->Perform(handler), nullptr);
  EXPECT_EQ(factory->seen, 9);
  EXPECT_EQ(handler.Last().GetCode(), 0x1230009U);
}

TEST_F(ActionRefAdaptorTest, CallsTheReferredBindWithTheHandler) {
  auto job = std::make_shared<ScriptedJob>();
  Async::ActionHandler* seen = nullptr;
  auto bind = [&](Async::ActionHandler& h) -> std::shared_ptr<Async::Job> {
    seen = &h;
    return job;
  };
  Async::ActionRefAdaptor<decltype(bind)> action(bind);
  RecordingHandler handler;
  EXPECT_TRUE(SameOwner(action.Perform(handler), job));
  EXPECT_EQ(seen, &handler);
}

}  // namespace
