// Tests of the cancel-handler stack: order, repeated cancels, late pushes and failures.
#include "enterprise/common/vex/command/cancel_handler_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/enterprise/common/vex/command/test_command.h"

namespace Vex {
namespace {

using VexTest::ErrorTraceSink;

// Writes "<name>:<reason code>" to a shared journal and answers `answer`.
class JournalHandler final : public CancelHandler {
 public:
  JournalHandler(std::string name, std::vector<std::string>& journal, Common::Error answer = {})
      : name_(std::move(name)), journal_(journal), answer_(std::move(answer)) {}
  Common::Error Cancel(const Common::Error& reason) override {
    journal_.push_back(name_ + ":" + std::to_string(reason.GetCode()));
    return answer_;
  }

 private:
  std::string name_;
  std::vector<std::string>& journal_;
  Common::Error answer_;
};

Common::Error Reason(std::uint32_t code) { return Common::Error(code, "reason", ERROR_LOCATION); }

TEST(CancelHandlerStackTest, CancellingTwiceCancelsEveryHandlerTopFirstWithEachReason) {
  std::vector<std::string> journal;
  JournalHandler bottom("bottom", journal);
  JournalHandler top("top", journal);
  CancelHandlerStack stack;
  stack.Push(bottom);
  stack.Push(top);

  EXPECT_TRUE(stack.Cancel(Reason(1)).IsSuccess());
  EXPECT_TRUE(stack.Cancel(Reason(2)).IsSuccess());
  EXPECT_EQ(journal, (std::vector<std::string>{"top:1", "bottom:1", "top:2", "bottom:2"}));
}

TEST(CancelHandlerStackTest, PushOntoCancelledStackCancelsTheHandlerAtOnceWithTheLatestReason) {
  std::vector<std::string> journal;
  JournalHandler early("early", journal);
  JournalHandler late("late", journal);
  CancelHandlerStack stack;
  stack.Push(early);
  stack.Cancel(Reason(1));
  stack.Cancel(Reason(2));
  journal.clear();

  stack.Push(late);
  EXPECT_EQ(journal, (std::vector<std::string>{"late:2"}));
}

TEST(CancelHandlerStackTest, PoppedHandlerIsNoLongerCancelled) {
  std::vector<std::string> journal;
  JournalHandler bottom("bottom", journal);
  JournalHandler top("top", journal);
  CancelHandlerStack stack;
  stack.Push(bottom);
  stack.Push(top);
  stack.Pop();

  stack.Cancel(Reason(3));
  EXPECT_EQ(journal, (std::vector<std::string>{"bottom:3"}));
}

TEST(CancelHandlerStackTest, FailingHandlerIsTracedAtLevelOneAndTheOthersAreStillCancelled) {
  ErrorTraceSink sink;
  std::vector<std::string> journal;
  JournalHandler bottom("bottom", journal);
  JournalHandler failing("failing", journal, Reason(0x777));
  CancelHandlerStack stack;
  stack.Push(bottom);
  stack.Push(failing);

  EXPECT_TRUE(stack.Cancel(Reason(4)).IsSuccess());
  EXPECT_EQ(journal, (std::vector<std::string>{"failing:4", "bottom:4"}));
  const auto errors = sink.Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].level, 1);
  EXPECT_EQ(errors[0].error.GetCode(), 0x777u);
}

}  // namespace
}  // namespace Vex
