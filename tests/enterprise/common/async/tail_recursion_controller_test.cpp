/*
 * A loop takes one turn for each Continue, and these tests pin down which thread and stack frame
 * take it. Continue on an idle loop runs the turns and returns true; called while the loop already
 * runs, it only releases one more turn and returns false. If a step blocks or is still busy at a
 * metronome tick, the remaining turns can move to a pool thread while that step goes on. A loop
 * left by an exception has to be usable again afterwards.
 */
#include "enterprise/common/async/tail_recursion_controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "enterprise/common/async/job_control.h"
#include "enterprise/common/async/waiting_handler.h"
#include "tests/enterprise/common/async/job_pump_mode.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

namespace JobPump = HostTest::JobPump;
using AsyncTest::Latch;

// A controller whose steps a test writes; `step` gets the number of the turn, from 0.
class ScriptedLoop : public Async::TailRecursionController,
                     public std::enable_shared_from_this<ScriptedLoop> {
 public:
  // Must be set before the first turn, since calling an empty std::function throws.
  std::function<void(int turn)> step;
  std::atomic<int> turns{0};
  bool keepAliveThrows = false;

 protected:
  std::shared_ptr<void> KeepAlive() override {
    if (keepAliveThrows) throw std::bad_weak_ptr();
    // Needs an owning shared_ptr, which is why the tests create each loop with make_shared.
    return shared_from_this();
  }
  // fetch_add returns the old value, so the first turn is number 0. The count rises before the
  // step runs and therefore includes a step that throws.
  void ProcessStep() override { step(turns.fetch_add(1)); }
};

class TailRecursionControllerTest : public AsyncTest::AssertionsFailTest {};

TEST_F(TailRecursionControllerTest, ContinueInsideTheLoopIsTheLoopsNextTurnOnTheSameFrame) {
  auto loop = std::make_shared<ScriptedLoop>();
  std::vector<bool> inner;
  std::vector<void*> frames;
  std::vector<std::thread::id> threads;
  loop->step = [&](int turn) {
    // Equal frame addresses prove iteration: a step called from within another step would sit
    // deeper in the stack.
    frames.push_back(__builtin_frame_address(0));
    threads.push_back(std::this_thread::get_id());
    // Turns 0, 1 and 2 each release one more and turn 3 releases none, which gives four turns and
    // three false answers.
    if (turn < 3) inner.push_back(loop->Continue());
  };
  bool outer = false;
  std::thread::id runner;
  // The loop belongs to whichever thread calls Continue first, here one other than the test's. The
  // join makes the vectors readable without a lock.
  std::thread second([&] {
    runner = std::this_thread::get_id();
    outer = loop->Continue();
  });
  second.join();

  EXPECT_TRUE(outer);
  EXPECT_EQ(inner, (std::vector<bool>{false, false, false}));
  ASSERT_EQ(loop->turns.load(), 4);
  for (int turn = 0; turn < 4; ++turn) {
    EXPECT_EQ(threads[turn], runner) << turn;
    EXPECT_EQ(frames[turn], frames[0]) << turn;
  }
}

// Each release is a turn of its own, also when two come before the loop takes one.
TEST_F(TailRecursionControllerTest, TwoReleasesInsideAStepAreTwoMoreTurns) {
  auto loop = std::make_shared<ScriptedLoop>();
  loop->step = [&](int turn) {
    if (turn != 0) return;
    EXPECT_FALSE(loop->Continue());
    EXPECT_FALSE(loop->Continue());
  };
  EXPECT_TRUE(loop->Continue());
  // One turn from the outer Continue plus two released inside turn 0; merging the two releases
  // would give 2.
  EXPECT_EQ(loop->turns.load(), 3);
}

// The second step completes the action that the first step waits for: work that did not
// leave the blocking thread would block it for good.
TEST_F(TailRecursionControllerTest, BlockingStepHandsTheRestOfTheLoopOverBeforeItBlocks) {
  struct Case {
    JobPump::Mode mode;
    bool restOnTheSameThread;
  };
  // Without a service the rest of the loop runs inside the blocking Wait on the same thread; with
  // a pool a worker takes it.
  for (const Case c : {Case{JobPump::Mode::kNone, true}, Case{JobPump::Mode::kPool, false}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    AsyncTest::ScopedJobPumpMode mode(c.mode, 2);
    auto loop = std::make_shared<ScriptedLoop>();
    AsyncTest::ScriptedAction blocked(
        [](Async::ActionHandler&) { return std::make_shared<AsyncTest::ScriptedJob>(); });
    Async::JobControl control;
    Async::WaitingHandler waiting(1);
    Common::Error waited;
    std::thread::id first, rest;
    loop->step = [&](int turn) {
      if (turn == 0) {
        first = std::this_thread::get_id();
        control.Perform(blocked, waiting, nullptr);
        // Has to come before Wait: it releases turn 1, the one that completes the action. After
        // Wait it would come too late, as nothing else ends that wait.
        EXPECT_FALSE(loop->Continue());
        waited = waiting.Wait(nullptr);
      } else {
        rest = std::this_thread::get_id();
        blocked.Handler()->Completed(Common::Error(0x1230050, ERROR_LOCATION));
      }
    };
    EXPECT_TRUE(loop->Continue());
    // In pool mode a worker may still be inside turn 1 here, and rest and turns are read below.
    JobPump::WaitIdle();

    EXPECT_EQ(waited.GetCode(), 0x1230050U);
    EXPECT_EQ(loop->turns.load(), 2);
    EXPECT_EQ(rest == first, c.restOnTheSameThread);
  }
}

// The first step stays busy until the second has run, which only a detachment allows.
TEST_F(TailRecursionControllerTest, BusyStepIsDetachedAtTheNextTick) {
  // One worker is enough, because turn 0 keeps the calling thread and only the rest needs another.
  AsyncTest::ScopedJobPumpMode pool(JobPump::Mode::kPool, 1);
  JobPump::SetMetronomePeriod(0);
  auto loop = std::make_shared<ScriptedLoop>();
  Latch busy, restRan;
  std::thread::id first, rest;
  loop->step = [&](int turn) {
    if (turn == 0) {
      first = std::this_thread::get_id();
      // The turn is released before busy opens, so the tick is sure to find something to hand
      // over.
      EXPECT_FALSE(loop->Continue());
      busy.Open();
      EXPECT_TRUE(restRan.Wait());
    } else {
      rest = std::this_thread::get_id();
      restRan.Open();
    }
  };
  std::thread ticker([&] {
    EXPECT_TRUE(busy.Wait());
    // A running loop is registered as one waiter for the tick; the count of 0 at the end shows
    // that it also leaves.
    EXPECT_EQ(JobPump::GetMetronomeWaiterCount(), 1U);
    JobPump::TickNow();
  });
  EXPECT_TRUE(loop->Continue());
  ticker.join();
  JobPump::WaitIdle();

  EXPECT_EQ(loop->turns.load(), 2);
  EXPECT_NE(rest, first);
  EXPECT_EQ(JobPump::GetMetronomeWaiterCount(), 0U);
}

// A loop that unwound must not look as if it still ran further up the stack.
TEST_F(TailRecursionControllerTest, ThrowingStepOrKeepAliveLeavesNoOwnerBehind) {
  // In the step case turn 0 releases a turn and throws, so before is 1; the later Continue runs
  // that leftover and its own, ending at 3. In the keep-alive case no step has run, so before is 0
  // and the end is 1.
  struct Case {
    const char* name;
    std::function<void(ScriptedLoop&)> unwind;
    // The later Continue's own turn, and one the throwing step released before it threw.
    int turns;
  };
  const Case cases[] = {
      {"step",
       [](ScriptedLoop& loop) {
         loop.step = [&loop](int) {
           EXPECT_FALSE(loop.Continue());
           throw std::runtime_error("step");
         };
         EXPECT_THROW(loop.Continue(), std::runtime_error);
       },
       2},
      {"keep-alive",
       [](ScriptedLoop& loop) {
         loop.keepAliveThrows = true;
         // ProcessLoop is entered directly, so no turn is released ahead of the throw.
         EXPECT_THROW(loop.ProcessLoop(), std::bad_weak_ptr);
         loop.keepAliveThrows = false;
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto loop = std::make_shared<ScriptedLoop>();
    c.unwind(*loop);
    const int before = loop->turns.load();
    // Replaces the throwing step, which the leftover turn would otherwise run into again.
    loop->step = [](int) {};
    // With an owner left behind, this call would take itself for a nested one and return false.
    EXPECT_TRUE(loop->Continue());
    EXPECT_EQ(loop->turns.load(), before + c.turns);
  }
}

}  // namespace
