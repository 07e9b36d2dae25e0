/*
 * Checks the framework's error values: constants handed out by reference, errors made afresh at a
 * call site, and searches through nested errors. Expected codes, texts and locations are compared
 * field by field on the head node of each error.
 */
#include "enterprise/common/async/error.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/common/localized_text.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

class AsyncErrorTest : public AsyncTest::AssertionsFailTest {};

TEST_F(AsyncErrorTest, SharedConstantsCarryTheirCodeTextAndLocation) {
  struct Case {
    // A reference, so the checks read the shared constant itself and not a copy.
    const Common::Error& error;
    std::uint32_t code;
    bool hasMessage;
  };
  const Case cases[] = {{Async::ResultNotSet::Get(), Async::kResultNotSet, true},
                        {Async::StepsFinished::Get(), Async::kStepsFinished, false},
                        {Async::CycleEnd::Get(), Async::kCycleEnd, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const Common::ErrorNode* head = c.error.GetHead();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->code, c.code);
    // Tag, function, line and file are the same for all three constants, so the expected location
    // is that of the common Get, not of the caller.
    EXPECT_EQ(head->lineTag, 0x67df8f2f6f61640fULL);
    EXPECT_STREQ(head->function, "Get");
    EXPECT_EQ(head->line, 41U);
    EXPECT_STREQ(head->file, "enterprise/common/async/error");
    EXPECT_EQ(c.error.GetMessage().empty(), !c.hasMessage);
  }
  // Compares addresses: a second call must return the same object, not an equal one.
  EXPECT_EQ(&Async::ResultNotSet::Get(), &Async::ResultNotSet::Get());
}

TEST_F(AsyncErrorTest, MadeErrorsAreLocatedAtTheCallSiteWithTheirOwnText) {
  struct Case {
    Common::Error error;
    std::uint32_t code;
    Common::MessageKey key;
  };
  const Case cases[] = {
      {Async::MakeCancelledError(0x77, "file.cpp", "Cancel", 9), Async::kCancelled,
       Common::MessageKey::AsyncCancelled},
      {Async::MakeInvalidUseError(0x77, "file.cpp", "Cancel", 9), Async::kInvalidUse,
       Common::MessageKey::AsyncInvalidUse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.error.GetCode(), c.code);
    EXPECT_EQ(c.error.GetMessage(), Common::GetLocalizedText(c.key));
    // Without this, the comparison above would also pass if the text lookup gave an empty string
    // for the key.
    EXPECT_FALSE(c.error.GetMessage().empty());
    EXPECT_EQ(c.error.GetHead()->lineTag, 0x77U);
    EXPECT_STREQ(c.error.GetHead()->file, "file.cpp");
    EXPECT_STREQ(c.error.GetHead()->function, "Cancel");
    EXPECT_EQ(c.error.GetHead()->line, 9U);
  }
}

TEST_F(AsyncErrorTest, FrameworkCodesAreFoundAnywhereInTheChain) {
  // Builds three levels: context error, then 0x1230001, then the cancellation. IsCancelled must
  // therefore look two levels below the head, and HasErrorCode one level for 0x1230001.
  Common::Error wrapped(Async::kContextError, ERROR_LOCATION);
  Common::Error middle(0x1230001, ERROR_LOCATION);
  middle.AddSubError(Async::MakeCancelledError(ERROR_LOCATION));
  wrapped.AddSubError(middle);
  EXPECT_TRUE(Async::IsCancelled(wrapped));
  EXPECT_TRUE(Async::HasErrorCode(wrapped, 0x1230001));
  EXPECT_FALSE(Async::HasErrorCode(wrapped, Async::kCycleEnd));
  // Success is neither cancelled nor a failure, so both queries must also accept an error without
  // a failure code.
  EXPECT_FALSE(Async::IsCancelled(Common::Success));
  EXPECT_FALSE(Async::IsFailure(Common::Success));
  EXPECT_TRUE(Async::IsFailure(wrapped));
}

}  // namespace
