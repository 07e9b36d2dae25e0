// Tests of a run's locks against the stand-in lock manager, which answers on its own thread.
#include "enterprise/common/vex/command/lock_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "enterprise/common/async/error.h"
#include "enterprise/common/vex/command/command_errors.h"
#include "tests/enterprise/common/async/test_actions.h"
#include "tests/enterprise/common/vex/command/test_command.h"

namespace Vex {
namespace {

using Events = std::vector<std::string>;
using VexTest::ChainOf;
using VexTest::ErrorTraceSink;
using VexTest::TestCommand;
using VexTest::TestHost;

// The events of the manager that start with one of the words.
Events EventsOf(HostAgent::LockManager& manager, std::vector<std::string> words) {
  Events events;
  for (const std::string& event : manager.GetEvents()) {
    // Compares the whole first word, so "acquire" does not select "acquired a". For an event
    // without a space, find gives npos and substr returns the full text.
    const std::string word = event.substr(0, event.find(' '));
    if (std::find(words.begin(), words.end(), word) != words.end()) events.push_back(event);
  }
  return events;
}

// Locks are created in the declared order, duplicates included: b, a, b gives three creations with
// their details. Sorting and dropping the duplicate come afterwards, so just a and b are acquired,
// and the release runs b, a.
TEST(LockBatchTest, NameDeclaredTwiceIsTakenOnceInNameOrderAndReleasedInReverse) {
  TestHost host;
  HostAgent::LockManager& manager = host.registry.GetLockManager();
  TestCommand command;
  command.lockNames = {u"b", u"a", u"b"};
  bool heldDuringWork = false;
  // Has to be sampled during the work, since both locks are released again by the time Execute
  // returns.
  command.runLogic = [&] { heldDuringWork = manager.IsHeld(u"a") && manager.IsHeld(u"b"); };

  EXPECT_TRUE(command.Execute(host.context).IsSuccess());
  EXPECT_TRUE(heldDuringWork);
  EXPECT_EQ(EventsOf(manager, {"create", "details"}),
            (Events{"create b", "details b details of b", "create a", "details a details of a",
                    "create b", "details b details of b"}));
  EXPECT_EQ(
      EventsOf(manager, {"acquire", "acquired", "release"}),
      (Events{"acquire a", "acquired a", "acquire b", "acquired b", "release b", "release a"}));
}

// A fixed order that ignores language and case lets commands with overlapping locks ask for them
// in the same sequence. 'B' (0x42) comes before 'a' (0x61), and 'Z' (0x5A), 'z' (0x7A), U+00E9
// follow in that order. The events hold UTF-8, hence the two bytes C3 A9 for the last one.
TEST(LockBatchTest, NamesAreOrderedByTheirCodeUnitsWithAPrefixFirst) {
  struct Case {
    std::vector<Common::String> declared;
    Events acquired;
  };
  const Case cases[] = {
      {{u"a", u"B"}, {"acquire B", "acquire a"}},
      {{u"abc", u"ab"}, {"acquire ab", "acquire abc"}},
      {{u"z", u"\u00e9", u"Z"}, {"acquire Z", "acquire z", "acquire \xc3\xa9"}},
  };
  for (const Case& c : cases) {
    TestHost host;
    TestCommand command;
    command.lockNames = c.declared;
    EXPECT_TRUE(command.Execute(host.context).IsSuccess());
    EXPECT_EQ(EventsOf(host.registry.GetLockManager(), {"acquire"}), c.acquired);
  }
}

// The names c, b, a are sorted first, so acquisition number 2 is that of b. When it is refused, a
// is given back once, b is not released because it was never held, and c does not show up in the
// events at all.
TEST(LockBatchTest, SecondOfThreeRefusedReleasesTheFirstOnceAndNeverAsksForTheThird) {
  TestHost host;
  HostAgent::LockManager& manager = host.registry.GetLockManager();
  manager.RefuseAcquisition(2, u"held elsewhere");
  TestCommand command;
  command.lockNames = {u"c", u"b", u"a"};

  const Common::Error result = command.Execute(host.context);
  EXPECT_EQ(command.runs, 0);
  EXPECT_EQ(ChainOf(result), (std::vector<std::uint32_t>{kCommandFailed, kLockNotAcquired,
                                                         HostAgent::kLockFailure}));
  // The middle error of the chain adds the manager's text to its own message; the manager's own
  // error stays below it as the cause.
  const Common::Error refused = result.GetSubError();
  EXPECT_EQ(refused.GetMessage(), u"The lock could not be acquired: held elsewhere");
  EXPECT_STREQ(refused.GetHead()->function, "OnError");
  EXPECT_STREQ(refused.GetHead()->file, "enterprise/common/vex/command/async_lock");
  EXPECT_EQ(EventsOf(manager, {"acquire", "acquired", "refused", "release"}),
            (Events{"acquire a", "acquired a", "acquire b", "refused b", "release a"}));
}

// Releasing goes c, b, a, and b is the one that fails, so the release of a proves that the loop
// goes on. In the GetName rows no "release b" is recorded and the message has an empty name, as
// the name could not be read.
TEST(LockBatchTest, FailingReleaseIsTracedAndTheOtherLocksAreStillReleased) {
  struct Case {
    const char* name;
    // Selects which call of the manager fails for the lock b.
    void (HostAgent::LockManager::*fail)(const Common::String&);
    const char16_t* message;
    Events released;
    std::uint32_t failure;
  };
  const Case cases[] = {
      {"Release",
       &HostAgent::LockManager::FailRelease,
       u"The lock 'b' could not be released.",
       {"release c", "release b", "release a"},
       HostAgent::kLockFailure},
      {"GetName",
       &HostAgent::LockManager::FailGetName,
       u"The lock '' could not be released.",
       {"release c", "release a"},
       HostAgent::kLockFailure},
      // Anything else the host throws is a failed release too, not the end of the process.
      {"Release throwing a std::exception",
       &HostAgent::LockManager::FailReleaseForeign,
       u"The lock 'b' could not be released.",
       {"release c", "release b", "release a"},
       Async::kStdExceptionThrown},
      {"GetName throwing a std::exception",
       &HostAgent::LockManager::FailGetNameForeign,
       u"The lock '' could not be released.",
       {"release c", "release a"},
       Async::kStdExceptionThrown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to exist before the run, because the failed release is visible only in the trace.
    ErrorTraceSink sink;
    TestHost host;
    HostAgent::LockManager& manager = host.registry.GetLockManager();
    (manager.*c.fail)(u"b");
    TestCommand command;
    command.lockNames = {u"a", u"b", u"c"};

    // The work was done, so a failed release does not change the result of the run.
    EXPECT_TRUE(command.Execute(host.context).IsSuccess());
    EXPECT_EQ(EventsOf(manager, {"release"}), c.released);
    const auto errors = sink.Errors();
    // Exactly one trace for three locks: the releases of a and c add none. The checks below index
    // the first entry and need it to exist.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, 1);
    const Common::Error& traced = errors[0].error;
    EXPECT_EQ(ChainOf(traced), (std::vector<std::uint32_t>{kLockNotReleased, c.failure}));
    EXPECT_EQ(traced.GetMessage(), c.message);
    EXPECT_STREQ(traced.GetFieldNames(), "TraceLevel,$module");
    EXPECT_EQ(traced.GetNumberField("TraceLevel"), 1);
    EXPECT_STREQ(traced.GetHead()->function, "Release");
    EXPECT_STREQ(traced.GetHead()->file, "enterprise/common/vex/command/command");
  }
}

// All locks are created before the first is acquired. The null for b ends the run at that point: c
// is not created, a was never acquired and so needs no release.
TEST(LockBatchTest, NullLockFromTheManagerFailsTheRunBeforeAnyAcquisition) {
  TestHost host;
  HostAgent::LockManager& manager = host.registry.GetLockManager();
  manager.CreateNoLock(u"b");
  TestCommand command;
  command.lockNames = {u"a", u"b", u"c"};

  const Common::Error result = command.Execute(host.context);
  // The code appears twice because the inner error, which names the lock, uses the same code as
  // the outer result of the run. There is no kLockFailure below it, as the manager returned null
  // without an error.
  EXPECT_EQ(ChainOf(result), (std::vector<std::uint32_t>{kCommandFailed, kCommandFailed}));
  EXPECT_EQ(result.GetSubError().GetMessage(), u"The lock could not be acquired: b");
  EXPECT_EQ(command.runs, 0);
  EXPECT_EQ(EventsOf(manager, {"create", "acquire", "release"}), (Events{"create a", "create b"}));
  // A run that fails this early must not leave its cancel handler registered in the context.
  EXPECT_FALSE(host.context.HasCancelHandler());
}

// The manager can answer one acquisition more than once. An answer that arrives after the run must
// neither touch the objects of that run nor mark the lock as held, and it causes no further
// release: the events show one per lock, both before the late answers.
TEST(LockBatchTest, LaterAnswersToAnAcquisitionAreDroppedAfterTheRun) {
  ErrorTraceSink sink;
  TestHost host;
  HostAgent::LockManager& manager = host.registry.GetLockManager();
  TestCommand command;
  command.lockNames = {u"a", u"b"};
  ASSERT_TRUE(command.Execute(host.context).IsSuccess());

  // The batch, its job control and the stack slot of the held lock are gone by now.
  manager.AnswerAgain(u"a");
  manager.AnswerAgain(u"b");
  EXPECT_FALSE(manager.IsHeld(u"a"));
  EXPECT_EQ(EventsOf(manager, {"acquire", "acquired", "release", "again"}),
            (Events{"acquire a", "acquired a", "acquire b", "acquired b", "release b", "release a",
                    "again a", "again b"}));
  // The next run of the same command is not disturbed either.
  EXPECT_TRUE(command.Execute(host.context).IsSuccess());
  EXPECT_EQ(command.runs, 2);
}

// The manager is looked up whether or not there are names to lock, so a missing component 527
// fails the run before its work, with the lookup's error as the cause.
TEST(LockBatchTest, CommandWithoutLocksStillNeedsTheLockManager) {
  TestHost host;
  host.registry.SetState(527, HostAgent::ComponentState::kMissing);
  TestCommand command;

  const Common::Error result = command.Execute(host.context);
  EXPECT_EQ(ChainOf(result), (std::vector<std::uint32_t>{kCommandFailed, 0xAC0002}));
  EXPECT_EQ(result.GetSubError().GetMessage(), u"The component 527 is not available.");
  EXPECT_EQ(command.runs, 0);
  EXPECT_FALSE(host.context.HasCancelHandler());
}

// Runs the command on a thread of its own while the test holds "a", and cancels the activity
// once the run waits for it.
Common::Error ExecuteCancelledWhileWaiting(TestHost& host, TestCommand& command) {
  HostAgent::LockManager& manager = host.registry.GetLockManager();
  // Taken before the thread starts, so that the run is certain to block on "a".
  const std::shared_ptr<Locking::HeldLock> other = manager.Hold(u"a");
  // Written by the run's thread; reading it is valid only after the join.
  Common::Error result;
  std::thread run([&] { result = command.Execute(host.context); });
  // Without this wait the cancel could come before the acquisition was asked for, and the run
  // would end by the preventive cancel instead of kLockCancelled. A failed expectation does not
  // return early, which matters here: destroying a thread that was not joined ends the process.
  EXPECT_TRUE(manager.WaitForWaiting(u"a", 1));
  const Common::Error answer =
      host.context.CancelActivity(Common::Error(0x123, "stop", ERROR_LOCATION));
  run.join();
  EXPECT_TRUE(answer.IsSuccess());
  // Released only after the join, so this release cannot hand the lock to the waiting run. It also
  // makes the test's "release a" the last one in the events.
  other->Release();
  return result;
}

// The user name decides the code. An empty name still counts as a name and gives
// kCommandCancelledByUser with '' in the message; only when the name cannot be read does the
// result fall back to kCommandCancelled and drop the UserName field.
TEST(LockCancelTest, CancelWhileTheFirstAcquisitionWaitsGivesTheCancelResultWithItsFailure) {
  struct Case {
    const char* name;
    std::function<void(HostAgent::ActivityContext&)> setUp;
    std::uint32_t code;
    // Null means that the result must have no UserName field, while u"" means an empty one.
    const char16_t* userName;
    const char16_t* message;
  };
  const Case cases[] = {
      {"named", [](auto& context) { context.SetUserName(u"Ann"); }, kCommandCancelledByUser, u"Ann",
       u"The command was cancelled by the user 'Ann'."},
      {"empty name", [](auto& context) { context.SetUserName(u""); }, kCommandCancelledByUser, u"",
       u"The command was cancelled by the user ''."},
      {"no name", [](auto& context) { context.FailGetUserName(); }, kCommandCancelled, nullptr,
       u"The command was cancelled."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost host;
    TestCommand command;
    command.lockNames = {u"a", u"b"};
    c.setUp(host.context);

    const Common::Error result = ExecuteCancelledWhileWaiting(host, command);
    EXPECT_EQ(command.runs, 0);
    // The command's own cancel is called even though its work never began.
    EXPECT_EQ(command.cancels.load(), 1);
    EXPECT_EQ(ChainOf(result),
              (std::vector<std::uint32_t>{c.code, kLockNotAcquired, HostAgent::kLockCancelled}));
    EXPECT_EQ(result.GetMessage(), c.message);
    EXPECT_STREQ(result.GetTextField("CommandID"), VexTest::kTypeIdText);
    if (c.userName) {
      EXPECT_STREQ(result.GetFieldNames(), "CommandID,UserName,$module");
      ASSERT_NE(result.GetWideTextField("UserName"), nullptr);
      EXPECT_EQ(Common::String(result.GetWideTextField("UserName")), c.userName);
    } else {
      EXPECT_STREQ(result.GetFieldNames(), "CommandID,$module");
    }
    EXPECT_STREQ(result.GetHead()->function, "MakeCancelledResult");
    // Never granted to the run; the one release is that of the test's own hold.
    EXPECT_EQ(EventsOf(host.registry.GetLockManager(), {"acquire", "acquired", "release"}),
              (Events{"acquire a", "release a"}));
  }
}

// The manager may answer a cancel with a grant. The run then owns the lock and has to release it
// although it will not work, which is why "release a" appears twice: once for the run and once for
// the test's hold. The row with b shows that a grant does not clear the pending cancel.
TEST(LockCancelTest, LockGrantedAfterTheCancelIsReleasedAndTheRunEndsCancelled) {
  const struct {
    std::vector<Common::String> locks;
    Events events;
  } cases[] = {
      {{u"a"}, {"acquire a", "cancel a", "acquired a", "release a", "release a"}},
      // The cancel stays pending on the control: the next acquisition is never asked for.
      {{u"a", u"b"}, {"acquire a", "cancel a", "acquired a", "release a", "release a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locks.size());
    TestHost host;
    // Must be set before the run starts waiting, as it changes how the manager answers the cancel.
    host.registry.GetLockManager().GrantCancelledAcquisitions();
    host.context.SetUserName(u"Ann");
    TestCommand command;
    command.lockNames = c.locks;

    const Common::Error result = ExecuteCancelledWhileWaiting(host, command);
    EXPECT_EQ(result.GetCode(), kCommandCancelledByUser);
    EXPECT_EQ(command.runs, 0);
    // The run's release comes before the test's own.
    EXPECT_EQ(
        EventsOf(host.registry.GetLockManager(), {"acquire", "cancel", "acquired", "release"}),
        c.events);
  }
}

// Opened by the run once it has decided between the work and the cancel result; the
// canceller waits for it right after cancelling the batch.
AsyncTest::Latch* g_runDecided = nullptr;

// Takes no arguments, so it reaches the latch through g_runDecided, which must be set for as long
// as this hook is installed.
void HoldTheCancellerUntilTheRunDecided() { EXPECT_TRUE(g_runDecided->Wait()); }

// The lock is granted in answer to the cancel of its acquisition, and the canceller is held
// after the batch, before the cancel reaches the command's own handler, until the run has
// decided: by starting the work or by asking for the cancel's user name.
TEST(LockCancelTest, LockGrantedInAnswerToTheCancelNeverStartsTheWork) {
  TestHost host;
  HostAgent::LockManager& manager = host.registry.GetLockManager();
  manager.GrantCancelledAcquisitions();
  AsyncTest::Latch decided;
  // Set before the hook is installed, because the hook dereferences it.
  g_runDecided = &decided;
  // One of the two ways to open the latch; the work below is the other. With both in place the
  // canceller is let go whichever way the run decides, and a wrong decision shows up as a run
  // count of 1.
  host.context.onCancelInfo = [&] { decided.Open(); };
  host.context.SetUserName(u"Ann");
  TestCommand command;
  command.lockNames = {u"a"};
  command.runLogic = [&] { decided.Open(); };

  const Detail::BatchCancelHook previous =
      Detail::SetBatchCancelHookForTesting(HoldTheCancellerUntilTheRunDecided);
  const Common::Error result = ExecuteCancelledWhileWaiting(host, command);
  // The hook goes first and the pointer after it, so the hook is never installed with a null
  // latch. The run has been joined and the cancel has returned by now, so neither is still using
  // the latch, which is local to this test.
  Detail::SetBatchCancelHookForTesting(previous);
  g_runDecided = nullptr;

  EXPECT_EQ(command.runs, 0);
  // The cancel result has no sub-error here: the acquisition was granted, so there is no lock
  // failure to report as its cause.
  EXPECT_EQ(ChainOf(result), (std::vector<std::uint32_t>{kCommandCancelledByUser}));
  EXPECT_EQ(command.cancels.load(), 1);
  EXPECT_EQ(EventsOf(manager, {"acquire", "cancel", "acquired", "release"}),
            (Events{"acquire a", "cancel a", "acquired a", "release a", "release a"}));
}

// The cancel outlasts the run that received it. Both later runs use the same command and context,
// get no new cancel, and still end with the cancel result before the work.
TEST(LockCancelTest, CommandCancelledOnceAnswersTheCancelResultOnEveryLaterRun) {
  TestHost host;
  host.context.SetUserName(u"Ann");
  TestCommand command;
  command.lockNames = {u"a"};
  // The result is dropped on purpose; this run only brings the command into its cancelled state.
  ExecuteCancelledWhileWaiting(host, command);

  // With a lock the preventive cancel of the first acquisition is the sub-error; without
  // one the result stands alone.
  const Common::Error withLock = command.Execute(host.context);
  EXPECT_EQ(ChainOf(withLock), (std::vector<std::uint32_t>{kCommandCancelledByUser, 0xF90002}));
  command.lockNames.clear();
  const Common::Error withoutLock = command.Execute(host.context);
  EXPECT_EQ(ChainOf(withoutLock), (std::vector<std::uint32_t>{kCommandCancelledByUser}));
  EXPECT_EQ(command.runs, 0);
  // The single event is from the first run. The second declares the same lock but is stopped
  // before the manager is asked for it.
  EXPECT_EQ(EventsOf(host.registry.GetLockManager(), {"acquire"}), (Events{"acquire a"}));
}

}  // namespace
}  // namespace Vex
