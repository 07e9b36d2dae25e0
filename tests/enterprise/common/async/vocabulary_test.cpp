// Base job, delegating handler and immediate-result action.
#include <gtest/gtest.h>

#include <memory>

#include "enterprise/common/async/base_job.h"
#include "enterprise/common/async/delegating_action_handler.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/immediate_result_action.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

// One fixture for each class under test; all three inherit the teardown that fails on an assertion
// report nobody took.
class BaseJobTest : public AsyncTest::AssertionsFailTest {};
class DelegatingActionHandlerTest : public AsyncTest::AssertionsFailTest {};
class ImmediateResultActionTest : public AsyncTest::AssertionsFailTest {};

using AsyncTest::RecordingHandler;

class CountingJob : public Async::BaseJob {
 public:
  void Cancel() override {}
};
// Differs from CountingJob in type only, so ids counted separately for each derived class would
// show up as a repeated number.
class OtherJob : public Async::BaseJob {
 public:
  void Cancel() override {}
};

TEST_F(BaseJobTest, IdsIncreaseByOneWhateverTheDerivedClass) {
  CountingJob first;
  OtherJob second;
  CountingJob third;
  // The first id is not fixed at 1, because other tests in the same process may have made jobs
  // before. The exact steps of one below hold as long as no other job is created in between.
  EXPECT_GE(first.GetId(), 1U);
  EXPECT_EQ(second.GetId(), first.GetId() + 1);
  EXPECT_EQ(third.GetId(), first.GetId() + 2);
}

TEST_F(BaseJobTest, DefaultDescriptionIsLocatedInTheBaseJob) {
  CountingJob job;
  // CountingJob does not override Describe, so the location must be that of the base class.
  const Async::Description description = job.Describe();
  EXPECT_EQ(description.lineTag, 0xd9612b4aaebb8e3fULL);
  EXPECT_STREQ(description.file, "enterprise/common/async/base_job");
  EXPECT_STREQ(description.function, "Describe");
  EXPECT_EQ(description.line, 40U);
  EXPECT_FALSE(description.text.empty());
}

class ThrowingTransform : public Async::DelegatingActionHandler {
 public:
  explicit ThrowingTransform(Common::Error thrown) : thrown_(std::move(thrown)) {}

 protected:
  // Throws a copy, so thrown_ keeps its value.
  Common::Error TransformResult(const Common::Error&) override { throw thrown_; }

 private:
  Common::Error thrown_;
};

TEST_F(DelegatingActionHandlerTest, ThrownTransformWrapsTheReceivedResult) {
  const Common::Error received(0x1230002, ERROR_LOCATION);
  struct Case {
    const char* name;
    Common::Error thrown;
    std::uint32_t expectedHead;
    std::uint32_t expectedCause;
  };
  // An error without a code adds nothing: the received 0x1230002 goes on alone, with cause 0. A
  // real failure becomes the head, 0x1230003, and the received result moves beneath it.
  const Case cases[] = {
      {"empty error thrown", Common::Error(), 0x1230002, 0},
      {"failure thrown", Common::Error(0x1230003, ERROR_LOCATION), 0x1230003, 0x1230002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHandler delegate;
    ThrowingTransform handler(c.thrown);
    handler.SetHandler(&delegate);
    handler.Completed(received);
    const Common::Error result = delegate.Last();
    EXPECT_EQ(result.GetCode(), c.expectedHead);
    EXPECT_EQ(result.GetSubError().GetCode(), c.expectedCause);
    // The chain ends here, so the received result was attached once and not twice.
    EXPECT_EQ(result.GetSubError().GetSubError().GetCode(), 0U);
  }
}

TEST_F(DelegatingActionHandlerTest, WithoutDelegateReportsAndDropsTheResult) {
  Async::DelegatingActionHandler handler;
  handler.Completed(Common::Success);
  // Taking the report also empties the recorder, so the teardown does not fail on it.
  EXPECT_EQ(TakeAssertions(), std::vector<std::string>{Common::Testing::AssertionText(
                                  "Handler && \"Invalid Delegating Action Handler state.\"",
                                  "enterprise/common/async/delegating_action_handler", 61)});
}

TEST_F(ImmediateResultActionTest, CompletesInsidePerformEveryTime) {
  const std::unique_ptr<Async::Action> action =
      Async::ImmediateResultAction::Create(Common::Error(0x1230004, ERROR_LOCATION));
  // The second round shows that the action keeps its result and can be performed again. Perform
  // returns no job because nothing is left to cancel once the handler has been called.
  for (int run = 1; run <= 2; ++run) {
    RecordingHandler handler;
    EXPECT_EQ(action->Perform(handler), nullptr);
    EXPECT_EQ(handler.Calls(), 1);
    EXPECT_EQ(handler.Last().GetCode(), 0x1230004U);
  }
  RecordingHandler handler;
  // The temporary action dies at the end of this statement, which is late enough since the handler
  // is completed inside Perform. Without an argument the result is a success.
  Async::ImmediateResultAction::Create()->Perform(handler);
  EXPECT_EQ(handler.Calls(), 1);
  EXPECT_FALSE(Async::IsFailure(handler.Last()));
}

}  // namespace
