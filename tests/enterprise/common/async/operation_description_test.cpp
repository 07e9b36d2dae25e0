#include "enterprise/common/async/operation_description.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "enterprise/common/async/error.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

class SafeCallTest : public AsyncTest::AssertionsFailTest {};
class SafeOperationDescriptionTest : public AsyncTest::AssertionsFailTest {};
class TextDescriptionTest : public AsyncTest::AssertionsFailTest {};
class SafeCallAndCompleteTest : public AsyncTest::AssertionsFailTest {};

constexpr std::uint32_t kThrown = 0x1230010;

Async::TextDescription MakeDescription() {
  return Async::TextDescription(Async::kSynchronousActionFailed, u"error text", u"exception: {0}",
                                u"unknown text", 0x9000 + 12, "where.cpp", "Run", 12);
}

TEST_F(SafeCallTest, ThrownObjectsBecomeDescribedResults) {
  struct Case {
    const char* name;
    std::function<Common::Error()> function;
    std::uint32_t expectedCode;
    const char16_t* expectedText;
    std::uint32_t expectedCause;
  };
  const Case cases[] = {
      {"returned failure", [] { return Common::Error(kThrown, ERROR_LOCATION); }, kThrown, nullptr,
       0},
      {"Common::Error", []() -> Common::Error { throw Common::Error(kThrown, ERROR_LOCATION); },
       Async::kSynchronousActionFailed, u"error text", kThrown},
      {"std::exception", []() -> Common::Error { throw std::runtime_error("lost"); },
       Async::kSynchronousActionFailed, u"exception: lost", 0},
      {"empty what()", []() -> Common::Error { throw std::runtime_error(""); },
       Async::kSynchronousActionFailed, u"exception: ", 0},
      {"other object", []() -> Common::Error { throw 7; }, Async::kSynchronousActionFailed,
       u"unknown text", 0},
      {"empty function", {}, Async::kSynchronousActionFailed, u"exception: bad_function_call", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Async::TextDescription description = MakeDescription();
    const Common::Error result = Async::SafeCall(c.function, description);
    ASSERT_EQ(result.GetCode(), c.expectedCode);
    EXPECT_EQ(result.GetSubError().GetCode(), c.expectedCause);
    EXPECT_EQ(result.GetSubError().GetSubError().GetCode(), 0U);
    if (c.expectedText) {
      EXPECT_EQ(result.GetMessage(), c.expectedText);
      EXPECT_EQ(result.GetHead()->lineTag, 0x9000U + 12);
      EXPECT_STREQ(result.GetHead()->function, "Run");
    }
  }
}

class ThrowingDescription : public Async::OperationDescription {
 public:
  Common::Error DescribeException(const Common::Error&) override {
    throw Common::Error(0x1230011, ERROR_LOCATION);
  }
  Common::Error DescribeStdException(const std::exception&) override { throw std::bad_alloc(); }
  Common::Error DescribeUnknownException() override { throw 3; }
};

TEST_F(SafeOperationDescriptionTest, FailingDescriptionsFallBack) {
  ThrowingDescription throwing;
  Async::SafeOperationDescription safe(throwing);
  const Common::Error thrown(kThrown, ERROR_LOCATION);
  EXPECT_EQ(safe.DescribeException(thrown).GetHead(), thrown.GetHead());
  EXPECT_EQ(safe.DescribeStdException(std::runtime_error("x")).GetCode(),
            Common::kOutOfMemoryErrorCode);
  EXPECT_EQ(safe.DescribeUnknownException().GetCode(), Common::kOutOfMemoryErrorCode);
}

TEST_F(TextDescriptionTest, NullTextsGiveErrorsWithoutText) {
  Async::TextDescription description(0x1230012, nullptr, nullptr, nullptr, ERROR_LOCATION);
  EXPECT_TRUE(description.DescribeUnknownException().GetMessage().empty());
  EXPECT_TRUE(description.DescribeStdException(std::runtime_error("ignored")).GetMessage().empty());
  EXPECT_EQ(description.DescribeException(Common::Error(kThrown, ERROR_LOCATION)).GetCode(),
            0x1230012U);
}

TEST_F(SafeCallAndCompleteTest, CompletesTheHandlerWithTheResult) {
  AsyncTest::RecordingHandler handler;
  Async::TextDescription description = MakeDescription();
  Async::SafeCallAndComplete([]() -> Common::Error { throw 1; }, description, handler);
  EXPECT_EQ(handler.Calls(), 1);
  EXPECT_EQ(handler.Last().GetCode(), Async::kSynchronousActionFailed);
}

}  // namespace
