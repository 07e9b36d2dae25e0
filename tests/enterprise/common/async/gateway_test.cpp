/*
 * Drives a gateway through captures, releases, cancels and misuse, and compares the order of the
 * answers with an expected log. A requester bundles a flag, a handler and a job; its handler
 * appends to the fixture's log, and resetting its flag gives the capture back and may grant
 * waiting requests before the reset returns. Tests therefore alternate a reset with TakeLog, which
 * empties the log, so each comparison sees just the answers since the last one. Loops release
 * their flags at the end of a round because all rounds share one gateway.
 */
#include "enterprise/common/async/gateway.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/common/localized_text.h"
#include "enterprise/common/async/error.h"
#include "tests/core/common/assertion_recorder.h"
#include "tests/enterprise/common/async/job_pump_mode.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

namespace JobPump = HostTest::JobPump;
using Flag = Async::Gateway::Flag;

constexpr Common::LineTag kTagBase = 0x38af9bcf89587029;
constexpr char kSource[] = "enterprise/common/async/gateway";

// Each requester logs its answer by name: "S1" for a grant, "S1:cancelled" for a cancel.
class GatewayTest : public AsyncTest::AssertionsFailTest {
 protected:
  struct Requester {
    std::string name;
    std::unique_ptr<Flag> flag;
    AsyncTest::RecordingHandler handler;
    std::shared_ptr<Async::Job> job;
    // Runs inside the handler, after the answer is logged.
    std::function<void()> then;
  };

  Requester& Make(const std::string& name) {
    // The handler lambda and the tests keep references to requesters while more are made;
    // emplace_back on a deque leaves references to existing elements valid, which a vector would
    // not.
    Requester& r = requesters_.emplace_back();
    r.name = name;
    r.handler.onCompleted = [this, &r](const Common::Error& result) {
      log_.push_back(result.IsSuccess()
                         ? r.name
                         : r.name + (Async::IsCancelled(result) ? ":cancelled" : ":failed"));
      if (r.then) r.then();
    };
    return r;
  }
  Requester& Exclusive(const std::string& name) {
    Requester& r = Make(name);
    r.job = gateway_->CaptureExclusive(r.flag, r.handler);
    return r;
  }
  Requester& Shared(const std::string& name) {
    Requester& r = Make(name);
    r.job = gateway_->CaptureShared(r.flag, r.handler);
    return r;
  }
  std::vector<std::string> TakeLog() { return std::exchange(log_, {}); }

  // The requesters are declared last and so destroyed first: flags still held at teardown are
  // released while the log that their handlers may write to exists.
  std::unique_ptr<Async::Gateway> gateway_ = std::make_unique<Async::Gateway>();
  std::vector<std::string> log_;
  // Destroyed in order of making, so releases grant requesters that still exist.
  std::deque<Requester> requesters_;
};

using Strings = std::vector<std::string>;

TEST_F(GatewayTest, CaptureOfAnOpenGatewayIsGrantedInsideTheCallWithTheFlagInPlace) {
  for (const bool exclusive : {true, false}) {
    SCOPED_TRACE(exclusive);
    Requester& r = Make(exclusive ? "E" : "S");
    bool flagInPlace = false;
    // Set before the capture, since an open gateway calls the handler inside CaptureExclusive or
    // CaptureShared; the Exclusive and Shared helpers would return too late for this.
    r.then = [&] { flagInPlace = r.flag != nullptr; };
    r.job = exclusive ? gateway_->CaptureExclusive(r.flag, r.handler)
                      : gateway_->CaptureShared(r.flag, r.handler);
    EXPECT_EQ(TakeLog(), Strings{r.name});
    EXPECT_TRUE(flagInPlace);
    EXPECT_NE(r.job, nullptr);
    r.flag.reset();
  }
}

TEST_F(GatewayTest, ReleasesGrantConsecutiveSharedRequestsTogetherAndExclusivesAlone) {
  Requester& e = Exclusive("E");
  Requester& s1 = Shared("S1");
  Requester& s2 = Shared("S2");
  Requester& e2 = Exclusive("E2");
  Requester& s3 = Shared("S3");
  EXPECT_EQ(TakeLog(), Strings{"E"});

  e.flag.reset();
  EXPECT_EQ(TakeLog(), (Strings{"S1", "S2"}));
  // S2 still holds its shared capture, so E2 has to wait for the last of the two releases.
  s1.flag.reset();
  EXPECT_EQ(TakeLog(), Strings{});
  s2.flag.reset();
  EXPECT_EQ(TakeLog(), Strings{"E2"});
  e2.flag.reset();
  EXPECT_EQ(TakeLog(), Strings{"S3"});
  s3.flag.reset();
}

TEST_F(GatewayTest, SharedRequestPassesHeldSharedCapturesButNotAWaitingExclusive) {
  Requester& s1 = Shared("S1");
  Requester& s2 = Shared("S2");
  Requester& e = Exclusive("E");
  // S3 could share with S1 and S2, but E asked earlier; letting S3 pass would allow a stream of
  // shared requests to hold E off.
  Requester& s3 = Shared("S3");
  EXPECT_EQ(TakeLog(), (Strings{"S1", "S2"}));

  s1.flag.reset();
  s2.flag.reset();
  EXPECT_EQ(TakeLog(), Strings{"E"});
  e.flag.reset();
  EXPECT_EQ(TakeLog(), Strings{"S3"});
  s3.flag.reset();
}

TEST_F(GatewayTest, CancelledWaitingRequestIsAnsweredAtOnceAndPassedThrough) {
  for (const bool exclusive : {true, false}) {
    SCOPED_TRACE(exclusive);
    Requester& held = Exclusive("E");
    Requester& cancelled = exclusive ? Exclusive("X") : Shared("X");
    Requester& behind = Shared("S");
    // E still holds the gateway here, so the cancelled answer comes from the Cancel call and not
    // from a release.
    cancelled.job->Cancel();
    EXPECT_EQ(TakeLog(), (Strings{"E", "X:cancelled"}));
    EXPECT_EQ(cancelled.flag, nullptr);
    const Common::Error result = cancelled.handler.Last();
    ASSERT_EQ(result.GetCode(), Async::kCancelled);
    EXPECT_STREQ(result.GetHead()->file, kSource);
    EXPECT_STREQ(result.GetHead()->function, "Cancel");
    EXPECT_EQ(result.GetHead()->line, 160U);
    EXPECT_EQ(result.GetHead()->lineTag, kTagBase + 160);

    // The release has to skip the cancelled request and reach S in the same step, without
    // answering X a second time.
    held.flag.reset();
    EXPECT_EQ(TakeLog(), Strings{"S"});
    EXPECT_EQ(cancelled.handler.Calls(), 1);
    behind.flag.reset();
    // Open again: the cancelled request gave its grant back.
    Requester& next = Exclusive("N");
    EXPECT_EQ(TakeLog(), Strings{"N"});
    next.flag.reset();
  }
}

TEST_F(GatewayTest, CancelOfAGrantedRequestKeepsTheCapture) {
  Requester& e = Exclusive("E");
  e.job->Cancel();
  // E2 shows that the capture is still in force: had the late Cancel given it back, E2 would be in
  // the first log.
  Requester& e2 = Exclusive("E2");
  EXPECT_EQ(TakeLog(), Strings{"E"});
  EXPECT_NE(e.flag, nullptr);
  e.flag.reset();
  EXPECT_EQ(TakeLog(), Strings{"E2"});
  e2.flag.reset();
}

// The handler queues a second request and gives its own capture back before it returns.
TEST_F(GatewayTest, ReleaseInsideAHandlerGrantsTheNextAfterItReturnsOnlyWhenQueueGranted) {
  struct Case {
    bool grantedFromQueue;
    Strings expected;
  };
  // Granted from the queue, E1 releases inside its handler and E2 is held back until that handler
  // has returned. Granted inside its own capture call, E1 has no such delay: its reset runs E2's
  // handler nested, so E2 is logged before "E1 returns".
  const Case cases[] = {{true, {"E1", "E1 returns", "E2"}}, {false, {"E1", "E2", "E1 returns"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grantedFromQueue);
    Requester* first = nullptr;
    if (c.grantedFromQueue) first = &Exclusive("E0");
    Requester& e1 = Make("E1");
    Requester& e2 = Make("E2");
    e1.then = [&] {
      e2.job = gateway_->CaptureExclusive(e2.flag, e2.handler);
      e1.flag.reset();
      log_.push_back("E1 returns");
    };
    e1.job = gateway_->CaptureExclusive(e1.flag, e1.handler);
    if (first != nullptr) {
      // Taking E0 out here leaves three entries for the comparison below, the same shape as in the
      // case without E0.
      EXPECT_EQ(TakeLog(), Strings{"E0"});
      first->flag.reset();
    }
    EXPECT_EQ(TakeLog(), c.expected);
    e2.flag.reset();
  }
}

TEST_F(GatewayTest, DestroyedGatewayStillGrantsItsWaitingRequestsInOrder) {
  Requester& e = Exclusive("E");
  Requester& s = Shared("S");
  Requester& e2 = Exclusive("E2");
  // The waiting queue has to outlive the Gateway object, because the flag of E is what drives the
  // later grants.
  gateway_.reset();
  EXPECT_EQ(TakeLog(), Strings{"E"});
  e.flag.reset();
  EXPECT_EQ(TakeLog(), Strings{"S"});
  s.flag.reset();
  EXPECT_EQ(TakeLog(), Strings{"E2"});
  e2.flag.reset();
}

TEST_F(GatewayTest, GatewayMadeCapturedGrantsEveryWaitingSharedRequestWhenItsFlagGoes) {
  std::unique_ptr<Flag> flag;
  // This constructor fills the flag itself, so the gateway starts out captured and even shared
  // requests have to wait.
  gateway_ = std::make_unique<Async::Gateway>(flag);
  ASSERT_NE(flag, nullptr);
  Shared("S1");
  Shared("S2");
  Shared("S3");
  EXPECT_EQ(TakeLog(), Strings{});
  flag.reset();
  EXPECT_EQ(TakeLog(), (Strings{"S1", "S2", "S3"}));
}

TEST_F(GatewayTest, ReleaseThenDestroyGivesTheCaptureBackOnce) {
  Requester& e = Exclusive("E");
  e.flag->Release();
  e.flag->Release();
  Requester& e2 = Exclusive("E2");
  Requester& e3 = Exclusive("E3");
  // E2 owns the capture by now. If destroying the twice released flag gave back a capture again,
  // E3 would be granted here beside E2.
  e.flag.reset();
  EXPECT_EQ(TakeLog(), (Strings{"E", "E2"}));
  e2.flag.reset();
  EXPECT_EQ(TakeLog(), Strings{"E3"});
  e3.flag.reset();
}

TEST_F(GatewayTest, CaptureIntoAHolderThatHoldsAFlagIsRefusedAndTheFlagStays) {
  Requester& e = Exclusive("E");
  Flag* const held = e.flag.get();
  AsyncTest::RecordingHandler refused;
  // Refusal shows in three ways: a null job, one recorded assertion and one kInvalidUse answer to
  // the handler, all before the call returns.
  EXPECT_EQ(gateway_->CaptureShared(e.flag, refused), nullptr);
  EXPECT_EQ(TakeAssertions(),
            Strings{Common::Testing::AssertionText(
                "!Lock.get() && \"Gateway flag is already acquired.\"", kSource, 149)});
  ASSERT_EQ(refused.Calls(), 1);
  EXPECT_EQ(refused.Last().GetCode(), Async::kInvalidUse);
  EXPECT_EQ(e.flag.get(), held);

  // The refused request must leave no trace: E still holds, so E2 waits, and the release of E goes
  // straight to E2.
  Requester& e2 = Exclusive("E2");
  EXPECT_EQ(TakeLog(), Strings{"E"});
  e.flag.reset();
  EXPECT_EQ(TakeLog(), Strings{"E2"});
  e2.flag.reset();
}

TEST_F(GatewayTest, RequestDescribesItsKind) {
  struct Case {
    bool exclusive;
    Common::MessageKey key;
  };
  for (const Case c : {Case{true, Common::MessageKey::AsyncGatewayExclusiveCapture},
                       Case{false, Common::MessageKey::AsyncGatewaySharedCapture}}) {
    SCOPED_TRACE(c.exclusive);
    Requester& r = c.exclusive ? Exclusive("R") : Shared("R");
    const Async::Description description = r.job->Describe();
    EXPECT_EQ(description.text, Common::String(Common::GetLocalizedText(c.key)));
    EXPECT_STREQ(description.file, kSource);
    EXPECT_STREQ(description.function, "Describe");
    EXPECT_EQ(description.line, 188U);
    EXPECT_EQ(description.lineTag, kTagBase + 188);
    r.flag.reset();
  }
  // The loop would also pass if both keys gave the same text, so the two texts are compared with
  // each other.
  EXPECT_NE(
      Common::String(Common::GetLocalizedText(Common::MessageKey::AsyncGatewaySharedCapture)),
      Common::String(Common::GetLocalizedText(Common::MessageKey::AsyncGatewayExclusiveCapture)));
}

TEST_F(GatewayTest, HandlerRunsInTheEnvironmentOfTheThreadThatAsked) {
  AsyncTest::ScopedJobPumpMode manual(JobPump::Mode::kManual, 0);
  Requester& e = Exclusive("E");
  JobPump::SetThreadEnvironmentId(7);
  Requester& s = Shared("S");
  int seen = 0;
  s.then = [&] { seen = JobPump::GetThreadEnvironmentId(); };
  JobPump::SetThreadEnvironmentId(9);
  // The release happens under id 9, yet the handler of S must see 7, the id at the time S asked.
  // Afterwards the releasing thread must be back at 9.
  e.flag.reset();
  EXPECT_EQ(seen, 7);
  EXPECT_EQ(JobPump::GetThreadEnvironmentId(), 9);
  // Puts the thread's id to 0 so that 9 does not carry over to what runs next on this thread.
  JobPump::SetThreadEnvironmentId(0);
  s.flag.reset();
}

}  // namespace
