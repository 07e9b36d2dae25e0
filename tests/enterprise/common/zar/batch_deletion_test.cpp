// Tests of the batch deletion: page views, and whole runs against the stand-in store.
#include "enterprise/common/zar/batch_deletion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enterprise/common/async/waiting_handler.h"
#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/mek/const_data_accessor.h"
#include "enterprise/common/mek/fluent_unit_builder.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_getter.h"
#include "enterprise/common/zar/synchronous_data_store.h"
#include "enterprise/common/zar/view_options.h"
#include "host/agent/object_store.h"
#include "tests/enterprise/common/zar/scripted_store.h"

namespace Zar {
namespace {

using HostAgent::StoreCompletion;
using HostAgent::StoreOperation;
using HostAgent::StoreRequest;

const Mek::Construction::UnitFactory& Factory() { return *Mek::GetInMemoryUnitFactory(); }

std::uint64_t SortItems(const Mek::View::Unit& options) {
  const Mek::ConstDataAccessor sorting = Mek::ConstDataAccessor(&options)["SortingOptions"];
  return sorting.IsValid() ? Mek::GetArraySize(sorting.GetUnit()) : 0;
}

TEST(MakePageViewSpecTest, PagesCarryTheCallersLimitAndSortOnlyWhenAsked) {
  std::shared_ptr<Mek::Construction::Unit> ascending =
      Mek::Util::MakeUnitBuilder(Factory()).Composite().Property("ZarTimeStamp").Nil().End().End()
          .GetUnit();
  Mek::Util::AddTraitToProperty(*ascending, "ZarTimeStamp", "Ascending ", Factory());
  struct Case {
    const char* name;
    std::shared_ptr<const Mek::View::Unit> options;
    std::uint32_t limit;
    std::uint64_t sortItems;
  };
  const Case cases[] = {
      {"no options", nullptr, kNoLimit, 1},
      {"limit only", ZarTest::DwordObject("LimitOptions", 150), 150, 0},
      {"ascending time stamps", ascending, kNoLimit, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ViewSpec view{ZarTest::RecordPattern(), c.options};
    const ViewSpec page = MakePageViewSpec(BatchDeletionState(Core::EntryPoint{}, view), Factory());
    EXPECT_EQ(page.pattern, view.pattern);
    ASSERT_NE(page.options, nullptr);
    EXPECT_EQ(ReadLimitOption(*page.options), c.limit);
    EXPECT_EQ(SortItems(*page.options), c.sortItems);
  }
}

TEST(MakePageViewSpecTest, LimitOfAnotherKindFailsWhileComposing) {
  const std::shared_ptr<const Mek::View::Unit> qwordLimit = Mek::Util::MakeUnitBuilder(Factory())
                              .Composite()
                              .Property("LimitOptions")
                              .QWord(5)
                              .End()
                              .End()
                              .GetUnit();
  try {
    BatchDeletionState(Core::EntryPoint{}, ViewSpec{ZarTest::RecordPattern(), qwordLimit});
    ADD_FAILURE() << "no error";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), 0xFA000AU);
  }
}

class BatchDeletionTest : public ::testing::TestWithParam<ZarTest::Completion> {
 protected:
  void SetUp() override {
    store_.SetCompletion(GetParam() == ZarTest::Completion::kInline ? StoreCompletion::kInline
                                                                    : StoreCompletion::kWorker);
  }

  void Seed(std::uint64_t count) {
    for (std::uint64_t id = 1; id <= count; ++id) store_.Seed(*ZarTest::Record(id, u"1.0"));
    store_.ClearOperations();
  }

  // Deletes the records, under the options given; the failure thrown, if any.
  Common::Error Delete(std::shared_ptr<const Mek::View::Unit> options = nullptr) {
    const SynchronousDataStore client(&store_, &store_);
    try {
      client.DeleteBySpec(Core::EntryPoint{}, ViewSpec{ZarTest::RecordPattern(), options});
      return Common::Success;
    } catch (const Common::Error& error) {
      return error;
    }
  }

  std::vector<StoreOperation> Operations(StoreRequest kind) {
    std::vector<StoreOperation> selected;
    for (const StoreOperation& operation : store_.GetOperations()) {
      if (operation.kind == kind) selected.push_back(operation);
    }
    return selected;
  }

  // The "LimitOptions" of every registered deletion record, in order.
  std::vector<std::uint32_t> PageLimits() {
    std::vector<std::uint32_t> limits;
    for (const StoreOperation& operation : Operations(StoreRequest::kRegister)) {
      const Mek::ConstDataAccessor record(operation.object.get());
      limits.push_back(ReadLimitOption(record["Options"].GetUnit()));
    }
    return limits;
  }

  HostAgent::ObjectStore store_;
};

TEST_P(BatchDeletionTest, MatchesAreCountedOnceThenDeletedInPagesOfAHundred) {
  Seed(250);
  ASSERT_TRUE(Delete().IsSuccess());
  const auto reports = Operations(StoreRequest::kReport);
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_TRUE(Mek::ConstDataAccessor(reports[0].options.get())["Counter"].IsValid());
  EXPECT_EQ(SortItems(*reports[0].options), 1U);
  EXPECT_EQ(PageLimits(), (std::vector<std::uint32_t>{100, 100, 50}));
  std::vector<Common::Guid> ids;
  for (const StoreOperation& page : Operations(StoreRequest::kRegister)) {
    const Mek::ConstDataAccessor record(page.object.get());
    EXPECT_EQ(SortItems(record["Options"].GetUnit()), 1U);
    EXPECT_TRUE(Mek::Util::HasTraitWithValue(*page.object, "Type",
                                             *Factory().CreateString(u"Test::Record")));
    ids.push_back(*Mek::Util::GetUnitValue<Common::Guid>(record["ID"].GetUnit()));
    EXPECT_TRUE(page.result.IsSuccess());
  }
  ASSERT_EQ(ids.size(), 3U);
  EXPECT_TRUE(ids[0] != ids[1] && ids[1] != ids[2] && ids[0] != ids[2]);
  EXPECT_TRUE(store_.GetRecords().empty());
}

TEST_P(BatchDeletionTest, ProgressIsReportedAfterEveryPage) {
  class RecordingProgress final : public ProgressCallback {
   public:
    void ReportProgress(std::uint32_t done) override { reported.push_back(done); }
    std::vector<std::uint32_t> reported;
  };
  Seed(250);
  auto progress = std::make_shared<RecordingProgress>();
  Async::WaitingHandler handler(1);
  const std::shared_ptr<Async::Job> job =
      StartBatchDeletion(Core::EntryPoint{}, ViewSpec{ZarTest::RecordPattern(), nullptr}, store_, store_,
                         Factory(), handler, progress);
  ASSERT_TRUE(handler.Wait(nullptr).IsSuccess());
  EXPECT_EQ(progress->reported, (std::vector<std::uint32_t>{100, 200, 250}));
}

TEST_P(BatchDeletionTest, CallersLimitCapsTheCount) {
  Seed(1000);
  ASSERT_TRUE(Delete(ZarTest::DwordObject("LimitOptions", 150)).IsSuccess());
  EXPECT_EQ(PageLimits(), (std::vector<std::uint32_t>{100, 50}));
  EXPECT_EQ(store_.GetRecords().size(), 850U);
}

TEST_P(BatchDeletionTest, NothingToCoverRegistersNothingAndSucceeds) {
  ASSERT_TRUE(Delete().IsSuccess());
  Seed(3);
  ASSERT_TRUE(Delete(ZarTest::DwordObject("LimitOptions", 0)).IsSuccess());
  EXPECT_TRUE(Operations(StoreRequest::kRegister).empty());
  EXPECT_EQ(store_.GetRecords().size(), 3U);
}

TEST_P(BatchDeletionTest, FailedPageEndsTheRunAndKeepsEarlierPagesApplied) {
  Seed(250);
  store_.InjectFault(StoreRequest::kRegister, 2, Common::Error());
  EXPECT_TRUE(Delete().Contains(HostAgent::kStoreInjectedFault));
  EXPECT_EQ(Operations(StoreRequest::kRegister).size(), 2U);
  EXPECT_EQ(store_.GetRecords().size(), 150U);
}

TEST_P(BatchDeletionTest, FailedCountRegistersNothing) {
  Seed(5);
  store_.InjectFault(StoreRequest::kReport, 1, Common::Error());
  EXPECT_TRUE(Delete().Contains(HostAgent::kStoreInjectedFault));
  EXPECT_TRUE(Operations(StoreRequest::kRegister).empty());
}

INSTANTIATE_TEST_SUITE_P(Completion, BatchDeletionTest,
                         ::testing::Values(ZarTest::Completion::kInline,
                                           ZarTest::Completion::kWorker),
                         ZarTest::CompletionName());

}  // namespace
}  // namespace Zar
