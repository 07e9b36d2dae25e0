/*
 * A handler made on one thread and completed on another should run its target in the maker's
 * environment. Environments are told apart by a thread's id number, which the tests set by hand
 * before each step. The scope that switches environments is also tried with an empty one.
 */
#include "enterprise/common/async/thread_environment.h"

#include <gtest/gtest.h>

#include <thread>

#include "enterprise/common/async/service.h"
#include "tests/enterprise/common/async/job_pump_mode.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

namespace JobPump = HostTest::JobPump;

// Remembers the environment id its Completed ran in.
class EnvironmentRecordingHandler : public Async::ActionHandler {
 public:
  void Completed(const Common::Error&) override { seen = JobPump::GetThreadEnvironmentId(); }
  // Starts at -1, which is none of the ids used here, so a Completed that never ran cannot pass.
  int seen = -1;
};

class ThreadEnvironmentTest : public AsyncTest::AssertionsFailTest {};

TEST_F(ThreadEnvironmentTest, HandlerCompletesInTheEnvironmentOfTheThreadThatMadeIt) {
  struct Case {
    JobPump::Mode mode;
    int seen;
  };
  // Without a service nothing is captured: the completing thread keeps its own.
  for (const Case c : {Case{JobPump::Mode::kManual, 7}, Case{JobPump::Mode::kNone, 9}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    AsyncTest::ScopedJobPumpMode mode(c.mode, 0);
    JobPump::SetThreadEnvironmentId(7);
    EnvironmentRecordingHandler wrapped;
    // Captures the environment now, while the id is 7; the reset to 0 below proves that the id is
    // not read later from the making thread.
    Async::EnvironmentPreservingHandler handler(wrapped);
    JobPump::SetThreadEnvironmentId(0);
    int after = -1;
    std::thread completer([&] {
      JobPump::SetThreadEnvironmentId(9);
      handler.Completed(Common::Success);
      after = JobPump::GetThreadEnvironmentId();
    });
    completer.join();
    EXPECT_EQ(wrapped.seen, c.seen);
    // The completing thread gets its own environment back once the wrapped handler returns.
    EXPECT_EQ(after, 9);
  }
}

TEST_F(ThreadEnvironmentTest, EmptyEnvironmentChangesNothing) {
  AsyncTest::ScopedJobPumpMode manual(JobPump::Mode::kManual, 0);
  JobPump::SetThreadEnvironmentId(9);
  {
    Async::ThreadEnvironmentScope scope(Async::GetService()->GetThreadEnvironment(), nullptr);
    EXPECT_EQ(JobPump::GetThreadEnvironmentId(), 9);
  }
  EXPECT_EQ(JobPump::GetThreadEnvironmentId(), 9);
  // The id stays with the thread, which later tests may share.
  JobPump::SetThreadEnvironmentId(0);
}

}  // namespace
