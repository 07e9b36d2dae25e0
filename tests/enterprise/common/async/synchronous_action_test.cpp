/*
 * Actions that finish inside Perform are run against a recording handler to see how their outcome
 * becomes the reported result. A thrown error ends up beneath a new head error that carries a
 * description. A returned failure only passes through ApplyErrorContext, and a success reaches the
 * handler unchanged.
 */
#include "enterprise/common/async/synchronous_action.h"

#include <gtest/gtest.h>

#include <memory>

#include "enterprise/common/async/error.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

class SynchronousActionTest : public AsyncTest::AssertionsFailTest {};

using AsyncTest::RecordingHandler;

TEST_F(SynchronousActionTest, ThrownErrorIsDescribedBeforePerformReturns) {
  auto callable = [] { throw Common::Error(0x1230050, ERROR_LOCATION); };
  Async::Detail::SilentSynchronousActionAdapter<decltype(callable), std::shared_ptr<int>> action(
      callable, std::make_shared<int>(1));
  RecordingHandler handler;
  EXPECT_EQ(action.Perform(handler), nullptr);
  ASSERT_EQ(handler.Calls(), 1);
  const Common::Error result = handler.Last();
  ASSERT_EQ(result.GetCode(), Async::kSynchronousActionFailed);
  // The head is located in Perform, not where the callable threw; the thrown error sits one level
  // down as the sub-error.
  EXPECT_EQ(result.GetHead()->lineTag, 0x30ad4f7563758c53ULL);
  EXPECT_STREQ(result.GetHead()->function, "Perform");
  EXPECT_EQ(result.GetHead()->line, 32U);
  EXPECT_EQ(result.GetSubError().GetCode(), 0x1230050U);
  EXPECT_FALSE(result.GetMessage().empty());
}

class ContextAction : public Async::SynchronousAction {
 public:
  explicit ContextAction(Common::Error result) : result_(std::move(result)) {}
  // Puts a new head on the failure: 0x1230052 comes back as 0x1230051 with 0x1230052 as its cause.
  Common::Error ApplyErrorContext(const Common::Error& failure) override {
    Common::Error context(0x1230051, ERROR_LOCATION);
    context.AddSubError(failure);
    return context;
  }

 protected:
  Common::Error Run() override { return result_; }

 private:
  Common::Error result_;
};

TEST_F(SynchronousActionTest, ReturnedFailureOnlyGetsTheContext) {
  struct Case {
    Common::Error returned;
    std::uint32_t expectedHead;
    std::uint32_t expectedCause;
  };
  const Case cases[] = {{Common::Error(0x1230052, ERROR_LOCATION), 0x1230051, 0x1230052},
                        {Common::Success, 0, 0}};
  for (const Case& c : cases) {
    ContextAction action(c.returned);
    RecordingHandler handler;
    action.Perform(handler);
    EXPECT_EQ(handler.Last().GetCode(), c.expectedHead);
    EXPECT_EQ(handler.Last().GetSubError().GetCode(), c.expectedCause);
  }
}

}  // namespace
