// The job control's plain runs allocate nothing: every operator new of this program is
// counted while a run is watched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "enterprise/common/async/job_control.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

thread_local bool t_watching = false;
thread_local int t_allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (t_watching) ++t_allocations;
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (t_watching) ++t_allocations;
  return std::malloc(size ? size : 1);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace {

class JobControlAllocationTest : public AsyncTest::AssertionsFailTest {};

TEST_F(JobControlAllocationTest, PlainRunsAllocateNothing) {
  auto job = std::make_shared<AsyncTest::ScriptedJob>();
  AsyncTest::ScriptedAction later([&](Async::ActionHandler&) { return job; });
  AsyncTest::ScriptedAction early([&](Async::ActionHandler& handler) {
    handler.Completed(Common::Success);
    return job;
  });
  AsyncTest::RecordingHandler handler;
  Async::JobControl control;

  t_allocations = 0;
  t_watching = true;
  control.Perform(later, handler, nullptr);
  later.Handler()->Completed(Common::Success);
  control.Perform(early, handler, nullptr);
  t_watching = false;

  EXPECT_EQ(handler.Calls(), 2);
  EXPECT_EQ(t_allocations, 0);

  // The counter sees allocations at all.
  t_watching = true;
  auto probe = std::make_unique<int>(1);
  t_watching = false;
  EXPECT_EQ(t_allocations, 1);
}

}  // namespace
