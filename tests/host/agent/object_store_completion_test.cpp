// Tests of the stand-in object store's worker and delayed completion and of cancellation.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "enterprise/common/mek/unit_difference.h"
#include "host/agent/component_registry.h"
#include "host/agent/object_store.h"
#include "host/agent/unit_values.h"
#include "tests/host/agent/store_test_units.h"

namespace HostAgent::StoreTest {
namespace {

namespace View = Mek::View;

class ObjectStoreCompletionTest : public ::testing::Test {
 protected:
  ComponentRegistry registry_;
  ObjectStore& store_ = registry_.GetObjectStore();
};

TEST_F(ObjectStoreCompletionTest, WorkerIsTheDefaultAndCompletesOnItsOwnThread) {
  ASSERT_EQ(store_.GetCompletion(), StoreCompletion::kWorker);
  RecordingHandler handler;
  const std::shared_ptr<Async::Job> job = store_.Register(*MakeRecord(1, u"1"), handler);
  ASSERT_NE(job, nullptr);
  ASSERT_TRUE(handler.Wait());
  EXPECT_EQ(handler.Code(), 0U);
  EXPECT_NE(handler.Thread(), std::this_thread::get_id());
  ASSERT_TRUE(store_.WaitIdle());
  EXPECT_EQ(handler.Count(), 1);
  EXPECT_EQ(store_.GetRecords().size(), 1U);
}

TEST_F(ObjectStoreCompletionTest, DelayedRequestsWaitUntilReleased) {
  store_.SetCompletion(StoreCompletion::kDelayed);
  RecordingHandler first;
  RecordingHandler second;
  store_.Register(*MakeRecord(1, u"1"), first);
  store_.Register(*MakeRecord(2, u"2"), second);
  ASSERT_TRUE(store_.WaitForHeld(2));
  EXPECT_EQ(first.Count(), 0);
  EXPECT_TRUE(store_.GetRecords().empty());

  EXPECT_EQ(store_.ReleaseHeld(1), 1U);
  ASSERT_TRUE(first.Wait());
  ASSERT_TRUE(store_.WaitIdle());
  EXPECT_EQ(second.Count(), 0);
  EXPECT_EQ(store_.GetHeldCount(), 1U);

  // Leaving the delayed mode hands the rest over.
  store_.SetCompletion(StoreCompletion::kWorker);
  ASSERT_TRUE(second.Wait());
  EXPECT_EQ(store_.GetRecords().size(), 2U);
}

TEST_F(ObjectStoreCompletionTest, CancelledPendingJobCompletesOnceAndDoesNothing) {
  store_.SetCompletion(StoreCompletion::kDelayed);
  RecordingHandler handler;
  const std::shared_ptr<Async::Job> job = store_.Register(*MakeRecord(1, u"1"), handler);
  ASSERT_TRUE(store_.WaitForHeld(1));
  job->Cancel();
  ASSERT_TRUE(handler.Wait());
  job->Cancel();
  EXPECT_EQ(store_.ReleaseHeld(1), 0U);
  ASSERT_TRUE(store_.WaitIdle());
  EXPECT_EQ(handler.Count(), 1);
  EXPECT_EQ(handler.Code(), kStoreCancelled);
  EXPECT_TRUE(store_.GetRecords().empty());
  const StoreOperation operation = store_.GetOperations().back();
  EXPECT_TRUE(operation.cancelled);
  EXPECT_EQ(operation.result.GetCode(), kStoreCancelled);

  // A finished job ignores a cancel.
  store_.SetCompletion(StoreCompletion::kWorker);
  RecordingHandler done;
  const std::shared_ptr<Async::Job> finished = store_.Register(*MakeRecord(2, u"2"), done);
  ASSERT_TRUE(done.Wait());
  finished->Cancel();
  ASSERT_TRUE(store_.WaitIdle());
  EXPECT_EQ(done.Count(), 1);
  EXPECT_EQ(done.Code(), 0U);
}

TEST_F(ObjectStoreCompletionTest, CancelsRacingTheWorkerCompleteEachJobExactlyOnce) {
  constexpr int kRequests = 200;
  std::vector<std::unique_ptr<RecordingHandler>> handlers;
  std::vector<std::shared_ptr<Async::Job>> jobs;
  for (int i = 0; i < kRequests; ++i) {
    handlers.push_back(std::make_unique<RecordingHandler>());
    jobs.push_back(
        store_.Register(*MakeRecord(static_cast<std::uint64_t>(i), u"1"), *handlers.back()));
  }
  std::thread canceller([&jobs] {
    for (auto at = jobs.rbegin(); at != jobs.rend(); ++at) (*at)->Cancel();
  });
  canceller.join();
  ASSERT_TRUE(store_.WaitIdle());
  std::size_t cancelled = 0;
  for (const auto& handler : handlers) {
    EXPECT_EQ(handler->Count(), 1);
    if (handler->Code() == kStoreCancelled) ++cancelled;
  }
  EXPECT_EQ(store_.GetRecords().size(), kRequests - cancelled);
}

TEST_F(ObjectStoreCompletionTest, ReaderOnTheWorkerMayQueueUpdatesBehindItsReport) {
  store_.Seed(*MakeRecord(1, u"1"));
  store_.Seed(*MakeRecord(2, u"2"));
  auto reader = std::make_shared<CollectingReader>();
  std::vector<std::unique_ptr<RecordingHandler>> updates;
  reader->onRead = [&](const View::Unit& object) {
    const UnitPtr changed = Mek::Util::CopyUnit(object, InMemory());
    Units::CompositeOf(*changed)->Set(InMemory().CreateProperty("OS", InMemory().CreateDword(9)));
    updates.push_back(std::make_unique<RecordingHandler>());
    store_.Update(*Mek::Util::CopyUnit(*Units::FindProperty(object, "ID"), InMemory()),
                  *Mek::Util::MakePackedDiff(object, *changed, InMemory()), *updates.back());
  };
  RecordingHandler report;
  store_.Report(Core::EntryPoint{}, Zar::ViewSpec{}, reader, report);
  ASSERT_TRUE(report.Wait());
  ASSERT_TRUE(store_.WaitIdle());
  EXPECT_EQ(report.Code(), 0U);
  ASSERT_EQ(updates.size(), 2U);
  for (const auto& update : updates) EXPECT_EQ(update->Code(), 0U);
  // The updates ran after the report: their arrivals precede the report's completion.
  const std::vector<StoreOperation> log = store_.GetOperations();
  ASSERT_EQ(log.size(), 3U);
  EXPECT_LT(log[1].sequence, log[0].completedAt);
  EXPECT_GT(log[1].completedAt, log[0].completedAt);
  for (const StoredRecord& record : store_.GetRecords()) {
    EXPECT_EQ(Units::DwordOf(*Units::FindProperty(*record.object, "OS")), 9U);
  }
}

TEST(ObjectStoreLifetime, ClosingStoreCancelsHeldRequestsAndLeavesJobsSafe) {
  RecordingHandler handler;
  std::shared_ptr<Async::Job> job;
  {
    ObjectStore store;
    store.SetCompletion(StoreCompletion::kDelayed);
    job = store.Register(*MakeRecord(1, u"1"), handler);
  }
  EXPECT_EQ(handler.Count(), 1);
  EXPECT_EQ(handler.Code(), kStoreCancelled);
  job->Cancel();
  EXPECT_EQ(handler.Count(), 1);
}

}  // namespace
}  // namespace HostAgent::StoreTest
