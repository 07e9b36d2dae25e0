// Tests of the asynchronous report: objects become actions for a consumer, one at a time.
#include "enterprise/common/zar/async_report.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "enterprise/common/async/error.h"
#include "enterprise/common/async/waiting_handler.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/view.h"
#include "enterprise/common/zar/objects_reader.h"
#include "tests/enterprise/common/zar/scripted_store.h"

namespace Zar {
namespace {

using ZarTest::Completion;
using Units = std::vector<std::shared_ptr<const Mek::View::Unit>>;

std::shared_ptr<const Mek::View::Unit> Numbered(std::uint32_t number) {
  return ZarTest::DwordObject("N", number);
}

// Keeps every accepted action; refuses from the `refuseAt`-th offer on (1-based, 0: never).
class KeepingConsumer final : public Async::ActionConsumer {
 public:
  explicit KeepingConsumer(int refuseAt = 0) : refuseAt_(refuseAt) {}
  Common::Error Consume(std::unique_ptr<Async::Action>& action) override {
    ++offers;
    if (refuseAt_ != 0 && offers >= refuseAt_) return Refusal();
    accepted.push_back(std::move(action));
    return Common::Success;
  }
  static Common::Error Refusal() {
    return Common::Error(Async::kConsumerClosed, "refused", 7, "tests/zar", "Consume", 7);
  }

  int offers = 0;
  std::vector<std::unique_ptr<Async::Action>> accepted;

 private:
  const int refuseAt_;
};

// Completes every object at once and keeps what it was handed.
class KeepingObjectReader final : public AsyncReportReader {
 public:
  std::shared_ptr<Async::Job> ReadObject(const std::shared_ptr<const Mek::View::Unit>& object,
                                         Async::ActionHandler& handler) override {
    read.push_back(object);
    handler.Completed(Common::Success);
    return nullptr;
  }
  Units read;
};

class ImmediateHandler final : public Async::ActionHandler {
 public:
  void Completed(const Common::Error&) override {}
};

class AsyncReportTest : public ::testing::TestWithParam<Completion> {
 protected:
  // Runs one report to its end and returns what its handler received.
  Common::Error RunReport(KeepingConsumer& consumer) {
    AsyncReport report(Core::EntryPoint{}, ViewSpec{}, objectReader_, postOffice_,
                       *Mek::GetInMemoryUnitFactory());
    Async::WaitingHandler handler(1);
    const std::shared_ptr<Async::Job> job = report.Read(consumer, handler);
    return handler.Wait(nullptr);
  }

  ZarTest::ScriptedPostOffice postOffice_{GetParam()};
  KeepingObjectReader objectReader_;
};

TEST_P(AsyncReportTest, EmptyReportPassesTheHostsResultWithoutCallingTheConsumer) {
  for (const Common::Error& hostResult :
       {Common::Success, Common::Error(0xC0DE01, "host failed", 1, "host", "Report", 1)}) {
    postOffice_.result = hostResult;
    KeepingConsumer consumer;
    EXPECT_EQ(RunReport(consumer), hostResult);
    EXPECT_EQ(consumer.offers, 0);
  }
}

TEST_P(AsyncReportTest, RefusalOfTheSecondOfFiveObjectsFailsTheReportEvenWhenTheHostSucceeds) {
  for (std::uint32_t n = 1; n <= 5; ++n) postOffice_.objects.push_back(Numbered(n));
  KeepingConsumer consumer(2);
  const Common::Error result = RunReport(consumer);
  EXPECT_EQ(consumer.offers, 2);
  EXPECT_EQ(consumer.accepted.size(), 1U);
  EXPECT_EQ(result.GetCode(), kConsumerFailed);
  EXPECT_EQ(result.GetMessage(), Common::String(u"Async action consumer failed to handle action."));
  EXPECT_EQ(result.GetNumberField("TraceLevel"), 1);
  EXPECT_STREQ(result.GetFieldNames(), "TraceLevel,$module");
  EXPECT_STREQ(result.GetHead()->file, "enterprise/common/zar/async_report");
  EXPECT_STREQ(result.GetHead()->function, "Completed");
  EXPECT_EQ(result.GetSubError(), KeepingConsumer::Refusal());
}

TEST_P(AsyncReportTest, ActionsHandPrivateCopiesThatOutliveTheHostsUnits) {
  for (std::uint32_t n = 1; n <= 3; ++n) postOffice_.objects.push_back(Numbered(n));
  const Units original = postOffice_.objects;
  KeepingConsumer consumer;
  ASSERT_TRUE(RunReport(consumer).IsSuccess());
  postOffice_.objects.clear();
  ASSERT_EQ(consumer.accepted.size(), 3U);
  ImmediateHandler handler;
  for (const auto& action : consumer.accepted) action->Perform(handler);
  ASSERT_EQ(objectReader_.read.size(), 3U);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NE(objectReader_.read[i].get(), original[i].get());
    EXPECT_TRUE(Mek::Util::AreUnitsEqual(*objectReader_.read[i], *original[i]));
  }
}

// A unit that reports no value cannot be copied.
class ValuelessUnit final : public Mek::View::Unit {
 public:
  void Accept(Mek::View::UnitReader&) const override {}
  const Mek::View::Traits& GetTraits() const override { return traits_->GetTraits(); }

 private:
  std::shared_ptr<const Mek::View::Unit> traits_ = Numbered(0);
};

// A unit whose copy runs out of memory.
class ExhaustingUnit final : public Mek::View::Unit {
 public:
  void Accept(Mek::View::UnitReader&) const override { throw std::bad_alloc(); }
  const Mek::View::Traits& GetTraits() const override { return traits_->GetTraits(); }

 private:
  std::shared_ptr<const Mek::View::Unit> traits_ = Numbered(0);
};

// The failure reaches the report's handler; the host's call of ReadObject returns normally.
TEST_P(AsyncReportTest, FailedCopyEndsTheReportWithItsErrorAndSkipsTheRest) {
  const struct {
    const char* label;
    std::shared_ptr<const Mek::View::Unit> second;
    std::uint32_t code;
  } cases[] = {
      {"no value", std::make_shared<ValuelessUnit>(), 0xFA000AU},
      {"out of memory", std::make_shared<ExhaustingUnit>(), 0xFFF2U},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    postOffice_.objects = {Numbered(1), c.second, Numbered(3)};
    KeepingConsumer consumer;
    const Common::Error result = RunReport(consumer);
    EXPECT_EQ(consumer.offers, 1);
    EXPECT_EQ(result.GetCode(), c.code);
  }
}

TEST(ObjectsReaderTest, AppendsCopiesAfterTheContainersElements) {
  Units target{Numbered(7)};
  ObjectsReader<Units> reader(*Mek::GetInMemoryUnitFactory(), target);
  const auto first = Numbered(1);
  reader.ReadObject(*first);
  reader.ReadObject(*Numbered(2));
  ASSERT_EQ(target.size(), 3U);
  EXPECT_NE(target[1].get(), first.get());
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(Mek::Util::AreUnitsEqual(*target[i], *Numbered(i == 0 ? 7 : i)));
  }
}

INSTANTIATE_TEST_SUITE_P(Completion, AsyncReportTest,
                         ::testing::Values(Completion::kInline, Completion::kWorker),
                         ZarTest::CompletionName());

}  // namespace
}  // namespace Zar
