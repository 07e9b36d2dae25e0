#include "enterprise/common/async/asynchronizer.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/common/localized_text.h"
#include "enterprise/common/async/error.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

using AsyncTest::RecordingHandler;
using Strings = std::vector<std::string>;

constexpr Common::LineTag kTagBase = 0x41d8d749260e26f3;
constexpr std::uint32_t kFailure = 0x1230090;
constexpr std::uint32_t kReadFailure = 0x1230091;

// A reader that the test drives: Push hands an action to the consumer, Finish ends the
// reading; `onRead` runs inside Read.
class ScriptedReader : public Async::ActionReader {
 public:
  std::shared_ptr<Async::Job> Read(Async::ActionConsumer& consumer,
                                   Async::ActionHandler& handler) override {
    consumer_ = &consumer;
    handler_ = &handler;
    if (onRead) onRead();
    return job;
  }
  Common::Error Push(std::unique_ptr<Async::Action>& action) { return consumer_->Consume(action); }
  void Finish(const Common::Error& result = Common::Success) { handler_->Completed(result); }

  std::function<void()> onRead;
  // Ignores Cancel unless the test says otherwise.
  std::shared_ptr<AsyncTest::ScriptedJob> job = std::make_shared<AsyncTest::ScriptedJob>();

 private:
  Async::ActionConsumer* consumer_ = nullptr;
  Async::ActionHandler* handler_ = nullptr;
};

Common::Error Failure(std::uint32_t code = kFailure) { return Common::Error(code, ERROR_LOCATION); }

bool ChainHasTag(const Common::Error& error, Common::LineTag tag) {
  for (const Common::ErrorNode* node = error.GetHead(); node != nullptr; node = node->next) {
    if (node->lineTag == tag) return true;
  }
  return false;
}

// Accepted actions log "<name> starts" and run until the test completes them, or complete
// inside their Perform; the final handler logs "final".
class AsynchronizerTest : public AsyncTest::AssertionsFailTest {
 protected:
  struct Slot {
    std::string name;
    Async::ActionHandler* handler = nullptr;
    std::shared_ptr<AsyncTest::ScriptedJob> job = std::make_shared<AsyncTest::ScriptedJob>();
    void Complete(const Common::Error& result = Common::Success) { handler->Completed(result); }
  };

  AsynchronizerTest() {
    final_.onCompleted = [this](const Common::Error&) { log_.push_back("final"); };
  }

  void Execute() {
    std::unique_ptr<Async::ActionReader> owned = std::make_unique<ScriptedReader>();
    reader_ = static_cast<ScriptedReader*>(owned.get());
    reader_->onRead = onRead_;
    job_ = Async::ExecuteSequentially(owned, final_);
    EXPECT_EQ(owned, nullptr);
  }
  std::unique_ptr<Async::Action> MakeAction(const std::string& name,
                                            std::optional<Common::Error> inside = std::nullopt) {
    Slot& slot = slots_.emplace_back();
    slot.name = name;
    return std::make_unique<AsyncTest::ScriptedAction>(
        [this, &slot, inside](Async::ActionHandler& h) -> std::shared_ptr<Async::Job> {
          log_.push_back(slot.name + " starts");
          slot.handler = &h;
          if (!inside) return slot.job;
          h.Completed(*inside);
          return nullptr;
        });
  }
  // Pushes an action that the reader hands over; its slot is returned.
  Slot& Push(const std::string& name, std::optional<Common::Error> inside = std::nullopt,
             Common::Error* result = nullptr) {
    std::unique_ptr<Async::Action> action = MakeAction(name, inside);
    const Common::Error consumed = reader_->Push(action);
    if (result != nullptr) *result = consumed;
    return slots_.back();
  }
  Strings TakeLog() { return std::exchange(log_, {}); }

  Strings log_;
  std::deque<Slot> slots_;
  std::function<void()> onRead_;
  RecordingHandler final_;
  ScriptedReader* reader_ = nullptr;
  std::shared_ptr<Async::Job> job_;
};

TEST_F(AsynchronizerTest, ReaderWithoutActionsThatEndsAtOnceSucceedsBeforeTheCallReturns) {
  onRead_ = [this] { reader_->Finish(); };
  Execute();
  EXPECT_EQ(TakeLog(), Strings{"final"});
  EXPECT_TRUE(final_.Last().IsSuccess());
}

TEST_F(AsynchronizerTest, ActionsRunOneAfterAnotherAndTheFinalHandlerFollowsTheLastOfAll) {
  Execute();
  Slot& a1 = Push("A1");
  Slot& a2 = Push("A2");
  Slot& a3 = Push("A3");
  EXPECT_EQ(TakeLog(), Strings{"A1 starts"});
  a1.Complete();
  EXPECT_EQ(TakeLog(), Strings{"A2 starts"});
  reader_->Finish();
  a2.Complete();
  EXPECT_EQ(TakeLog(), Strings{"A3 starts"});
  a3.Complete();
  EXPECT_EQ(TakeLog(), Strings{"final"});
  EXPECT_TRUE(final_.Last().IsSuccess());
}

TEST_F(AsynchronizerTest, SynchronousActionsOfASynchronousReaderEndBeforeTheCallReturns) {
  onRead_ = [this] {
    for (const char* name : {"A1", "A2", "A3"}) Push(name, Common::Success);
    reader_->Finish();
  };
  Execute();
  EXPECT_EQ(TakeLog(), (Strings{"A1 starts", "A2 starts", "A3 starts", "final"}));
  EXPECT_TRUE(final_.Last().IsSuccess());
}

TEST_F(AsynchronizerTest, ConsumeAfterTheReadIsRefusedAndTheActionStays) {
  Execute();
  reader_->Finish();
  EXPECT_EQ(TakeLog(), Strings{"final"});
  std::unique_ptr<Async::Action> late = MakeAction("late");
  const Common::Error refused = reader_->Push(late);
  ASSERT_EQ(refused.GetCode(), Async::kConsumerClosed);
  EXPECT_EQ(refused.GetMessage(),
            Common::String(Common::GetLocalizedText(Common::MessageKey::AsyncConsumerClosed)));
  EXPECT_STREQ(refused.GetHead()->function, "Consume");
  EXPECT_EQ(refused.GetHead()->line, 111U);
  EXPECT_EQ(refused.GetHead()->lineTag, kTagBase + 111);
  EXPECT_EQ(refused.GetNumberField("TraceLevel"), 1);
  EXPECT_NE(late, nullptr);
  EXPECT_EQ(TakeLog(), Strings{});
}

// The running action holds on after its cancel, so the final handler visibly waits.
TEST_F(AsynchronizerTest, FailedReadCancelsTheRestAndArrivesAfterAllEnded) {
  Execute();
  Slot& a1 = Push("A1");
  Push("A2");
  reader_->Finish(Failure(kReadFailure));
  EXPECT_EQ(a1.job->Cancels(), 1);
  EXPECT_EQ(TakeLog(), Strings{"A1 starts"});
  a1.Complete(Async::MakeCancelledError(ERROR_LOCATION));
  EXPECT_EQ(TakeLog(), Strings{"final"});
  const Common::Error result = final_.Last();
  ASSERT_EQ(result.GetCode(), Async::kContextError);
  EXPECT_EQ(result.GetSubError().GetCode(), kReadFailure);
  EXPECT_EQ(result.GetMessage(),
            Common::String(Common::GetLocalizedText(Common::MessageKey::AsyncAsynchronizerJob)));
  EXPECT_EQ(result.GetHead()->lineTag, kTagBase + 100);
}

TEST_F(AsynchronizerTest, FailedActionCancelsTheQueuedOnesClosesTheConsumerAndWins) {
  Execute();
  Slot& a1 = Push("A1");
  Push("A2");
  a1.Complete(Failure());
  Common::Error refused;
  Push("A3", std::nullopt, &refused);
  EXPECT_TRUE(Async::HasErrorCode(refused, kFailure));
  reader_->Finish();
  EXPECT_EQ(TakeLog(), (Strings{"A1 starts", "final"}));
  const Common::Error result = final_.Last();
  EXPECT_TRUE(Async::HasErrorCode(result, kFailure));
  EXPECT_TRUE(ChainHasTag(result, kTagBase + 58)) << "the action job describes its action";
}

// The reading ignores the cancel, which then stops the next barrier step before it
// starts; the job still waits for its running action.
TEST_F(AsynchronizerTest, CancelThatStopsTheLastStepStillWaitsForTheAcceptedActions) {
  struct Case {
    const char* name;
    bool actionFails;
    std::uint32_t expected;
  };
  for (const Case c : {Case{"nothing recorded", false, Async::kCancelled},
                       Case{"failure recorded", true, kFailure}}) {
    SCOPED_TRACE(c.name);
    TakeLog();
    Execute();
    Slot& a1 = Push("A1");
    a1.job->onCancel = nullptr;
    Push("A2");
    if (c.actionFails) {
      a1.Complete(Failure());
      Push("A3");
    }
    job_->Cancel();
    reader_->Finish();
    if (!c.actionFails) {
      EXPECT_EQ(a1.job->Cancels(), 1);
      EXPECT_EQ(TakeLog(), Strings{"A1 starts"});
      a1.Complete();
    }
    EXPECT_EQ(TakeLog().back(), "final");
    EXPECT_TRUE(Async::HasErrorCode(final_.Last(), c.expected));
  }
}

}  // namespace
