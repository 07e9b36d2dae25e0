// Tests of the synchronous store client over a scripted post office and registry, and
// against the stand-in store.
#include "enterprise/common/zar/synchronous_data_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/nesting_limit.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/zar/async_report.h"
#include "enterprise/common/zar/get_object_key.h"
#include "enterprise/common/zar/objects_reader.h"
#include "enterprise/common/zar/service_not_available.h"
#include "host/agent/object_store.h"
#include "host/mek/test_control.h"
#include "tests/enterprise/common/zar/scripted_store.h"

namespace Zar {
namespace {

using ZarTest::Completion;
using Units = std::vector<std::shared_ptr<const Mek::View::Unit>>;

class SynchronousDataStoreTest : public ::testing::TestWithParam<Completion> {
 protected:
  const Mek::Construction::UnitFactory& factory_ = *Mek::GetInMemoryUnitFactory();
  ZarTest::ScriptedPostOffice postOffice_{GetParam()};
  ZarTest::ScriptedRegistry registry_{GetParam()};
};

// While the host withholds its unit factory.
class WithheldFactory {
 public:
  WithheldFactory() { HostTest::SetViewUnitFactoryWithheld(true); }
  ~WithheldFactory() { HostTest::SetViewUnitFactoryWithheld(false); }
};

TEST_P(SynchronousDataStoreTest, WithoutUnitFactoryOnlyReportsWorkAndNothingElseIsSent) {
  postOffice_.objects = {ZarTest::Record(1, u"1.0")};
  const WithheldFactory withheld;
  struct Case {
    const char* function;
    ObjectRegistry* registry;
    std::function<void(const SynchronousDataStore&)> call;
  };
  const auto object = ZarTest::Record(2, u"2.0");
  const Case cases[] = {
      {"GetObjectsFactory", &registry_,
       [](const SynchronousDataStore& store) { store.GetObjectsFactory(); }},
      {"StoreOrUpdate", &registry_,
       [&](const SynchronousDataStore& store) { store.StoreOrUpdate({}, *object); }},
      {"StoreOrUpdate", nullptr,
       [&](const SynchronousDataStore& store) { store.StoreOrUpdate({}, *object); }},
      {"DeleteBySpec", &registry_,
       [](const SynchronousDataStore& store) { store.DeleteBySpec({}, ViewSpec{}); }},
      {"DeleteBySpec", nullptr,
       [](const SynchronousDataStore& store) { store.DeleteBySpec({}, ViewSpec{}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + (c.registry ? "" : " without registry"));
    const SynchronousDataStore store(&postOffice_, c.registry);
    try {
      c.call(store);
      ADD_FAILURE() << "no error";
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetCode(), kServiceNotAvailable);
      EXPECT_EQ(error.GetMessage(),
                Common::String(u"The service 'UnitFactory' of the object store is not available."));
      EXPECT_STREQ(error.GetHead()->file, "enterprise/common/zar/synchronous_data_store");
      EXPECT_STREQ(error.GetHead()->function, c.function);
    }
  }
  EXPECT_TRUE(postOffice_.views.empty());
  EXPECT_TRUE(registry_.Calls().empty());

  const SynchronousDataStore store(&postOffice_, nullptr);
  Units read;
  ObjectsReader<Units> reader(factory_, read);
  store.Report({}, ViewSpec{}, reader);
  ASSERT_EQ(read.size(), 1U);
  EXPECT_TRUE(Mek::Util::AreUnitsEqual(*read[0], *postOffice_.objects[0]));
}

TEST_P(SynchronousDataStoreTest, FailedRequestIsThrownWithItsChainIntact) {
  Common::Error failure(0xC0DE05, "report failed", 5, "host", "Report", 5);
  failure.AddSubError(Common::Error(0xC0DE06, "cause", 6, "host", "Report", 6));
  postOffice_.result = failure;
  const SynchronousDataStore store(&postOffice_, &registry_);
  Units read;
  ObjectsReader<Units> reader(factory_, read);
  try {
    store.Report({}, ViewSpec{}, reader);
    ADD_FAILURE() << "no error";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error, failure);
  }
  EXPECT_TRUE(read.empty());
}

// A reader that fails is the request's failure; the host never sees the exception (the
// scripted post office would pass it on) and the objects after it are not read.
TEST_P(SynchronousDataStoreTest, ReaderFailureFailsTheReportAndSkipsTheRest) {
  class RefusingReader final : public ReportReader {
   public:
    explicit RefusingReader(bool outOfMemory) : outOfMemory_(outOfMemory) {}
    using ReportReader::ReadObject;
    void ReadObject(const Mek::View::Unit&) override {
      if (++reads != 2) return;
      if (outOfMemory_) throw std::bad_alloc();
      throw Common::Error(0xC0DE07, "reader failed", 7, "test", "Read", 7);
    }
    int reads = 0;

   private:
    const bool outOfMemory_;
  };
  for (int n = 1; n <= 3; ++n) postOffice_.objects.push_back(ZarTest::DwordObject("N", n));
  const SynchronousDataStore store(&postOffice_, &registry_);
  for (const bool outOfMemory : {false, true}) {
    SCOPED_TRACE(outOfMemory ? "out of memory" : "an error");
    RefusingReader reader(outOfMemory);
    try {
      store.Report({}, ViewSpec{}, reader);
      ADD_FAILURE() << "no error";
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetCode(), outOfMemory ? 0xFFF2U : 0xC0DE07U);
    }
    EXPECT_EQ(reader.reads, 2);
  }
}

// Arrays in arrays, 300 levels: the reader bounds the host's object before copying it.
TEST_P(SynchronousDataStoreTest, ObjectNestedBeyondTheLimitFailsTheReport) {
  std::unique_ptr<Mek::Construction::Unit> deep = factory_.CreateDword(1);
  for (int level = 0; level < 300; ++level) {
    std::unique_ptr<Mek::Construction::Unit> outer = factory_.CreateArray();
    Mek::AppendArrayItem(*outer, std::move(deep));
    deep = std::move(outer);
  }
  postOffice_.objects = {std::move(deep)};
  const SynchronousDataStore store(&postOffice_, &registry_);
  Units read;
  ObjectsReader<Units> reader(factory_, read);
  try {
    store.Report({}, ViewSpec{}, reader);
    ADD_FAILURE() << "no error";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), Mek::kNestingTooDeepErrorCode);
  }
  EXPECT_TRUE(read.empty());
}

// The caller's reader lived in a scope that has ended by then.
TEST_P(SynchronousDataStoreTest, ObjectHandedAfterTheReportCompletedReachesNoReader) {
  postOffice_.objects = {ZarTest::DwordObject("N", 1)};
  const SynchronousDataStore store(&postOffice_, &registry_);
  Units read;
  {
    ObjectsReader<Units> reader(factory_, read);
    store.Report({}, ViewSpec{}, reader);
  }
  ASSERT_EQ(read.size(), 1U);
  postOffice_.ReadLate(*ZarTest::DwordObject("N", 2));
  EXPECT_EQ(read.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Completion, SynchronousDataStoreTest,
                         ::testing::Values(Completion::kInline, Completion::kWorker),
                         ZarTest::CompletionName());

// Against the stand-in store, which keeps, matches, updates and deletes as the host does.
class SynchronousDataStoreOnStoreTest : public ::testing::TestWithParam<Completion> {
 protected:
  void SetUp() override {
    store_.SetCompletion(GetParam() == Completion::kInline ? HostAgent::StoreCompletion::kInline
                                                           : HostAgent::StoreCompletion::kWorker);
  }

  std::vector<HostAgent::StoreRequest> Kinds() {
    std::vector<HostAgent::StoreRequest> kinds;
    for (const auto& operation : store_.GetOperations()) kinds.push_back(operation.kind);
    return kinds;
  }

  // The failure StoreOrUpdate throws, if any.
  Common::Error Store(const Mek::View::Unit& object) {
    try {
      client_.StoreOrUpdate(Core::EntryPoint{}, object);
      return Common::Success;
    } catch (const Common::Error& error) {
      return error;
    }
  }

  HostAgent::ObjectStore store_;
  const SynchronousDataStore client_{&store_, &store_};
};

using HostAgent::StoreRequest;

TEST_P(SynchronousDataStoreOnStoreTest, NewKeyIsRegisteredOnce) {
  const auto object = ZarTest::Record(1, u"1.0");
  ASSERT_TRUE(Store(*object).IsSuccess());
  EXPECT_EQ(Kinds(), (std::vector<StoreRequest>{StoreRequest::kReport, StoreRequest::kRegister}));
  const auto records = store_.GetRecords();
  ASSERT_EQ(records.size(), 1U);
  EXPECT_TRUE(Mek::Util::AreUnitsEqual(*records[0].object, *object));
}

// The store applies the client's packed difference: apply(O, diff(O, N)) = N, and an equal
// object still gets its empty difference.
TEST_P(SynchronousDataStoreOnStoreTest, StoredKeyIsUpdatedToTheNewObject) {
  store_.Seed(*ZarTest::Record(1, u"1.0"));
  store_.Seed(*ZarTest::Record(2, u"1.0"));
  store_.ClearOperations();
  for (const char16_t* version : {u"2.0", u"2.0"}) {
    const auto object = ZarTest::Record(1, version);
    ASSERT_TRUE(Store(*object).IsSuccess());
    const auto operations = store_.GetOperations();
    ASSERT_EQ(Kinds(), (std::vector<StoreRequest>{StoreRequest::kReport, StoreRequest::kUpdate}));
    EXPECT_TRUE(Mek::Util::AreUnitsEqual(*operations[1].key, GetObjectKey(*object)));
    const auto records = store_.GetRecords();
    ASSERT_EQ(records.size(), 2U);
    EXPECT_TRUE(Mek::Util::AreUnitsEqual(*records[1].object, *object));
    store_.ClearOperations();
  }
}

TEST_P(SynchronousDataStoreOnStoreTest, EveryMatchIsUpdatedAfterThePreviousUpdateCompleted) {
  store_.Seed(*ZarTest::Record(1, u"1.0"));
  store_.Seed(*ZarTest::Record(1, u"2.0"), true);
  store_.ClearOperations();
  const auto object = ZarTest::Record(1, u"2.0");
  ASSERT_TRUE(Store(*object).IsSuccess());
  ASSERT_EQ(Kinds(), (std::vector<StoreRequest>{StoreRequest::kReport, StoreRequest::kUpdate,
                                                StoreRequest::kUpdate}));
  const auto operations = store_.GetOperations();
  for (std::size_t i : {1, 2}) {
    EXPECT_TRUE(Mek::Util::AreUnitsEqual(*operations[i].key, GetObjectKey(*object)));
  }
  // Each patch is the difference from its own stored object.
  EXPECT_FALSE(Mek::Util::HasTrait(*operations[1].patch, "EmptyDiff"));
  EXPECT_TRUE(Mek::Util::HasTrait(*operations[2].patch, "EmptyDiff"));
  EXPECT_GT(operations[2].sequence, operations[1].completedAt);
}

TEST_P(SynchronousDataStoreOnStoreTest, EqualObjectGetsTheEmptyDifference) {
  const auto object = ZarTest::Record(1, u"1.0");
  store_.Seed(*object);
  store_.ClearOperations();
  ASSERT_TRUE(Store(*object).IsSuccess());
  const auto operations = store_.GetOperations();
  ASSERT_EQ(operations.size(), 2U);
  EXPECT_TRUE(Mek::Util::HasTrait(*operations[1].patch, "EmptyDiff"));
}

TEST_P(SynchronousDataStoreOnStoreTest, FailedUpdateIsAConsumerFailureAndFailedRegisterItsError) {
  store_.InjectFault(StoreRequest::kRegister, 1, Common::Error());
  const Common::Error registerFailure = Store(*ZarTest::Record(1, u"1.0"));
  EXPECT_TRUE(registerFailure.Contains(HostAgent::kStoreInjectedFault));
  EXPECT_FALSE(registerFailure.Contains(kConsumerFailed));

  store_.Seed(*ZarTest::Record(1, u"1.0"));
  store_.InjectFault(StoreRequest::kUpdate, 1, Common::Error());
  const Common::Error updateFailure = Store(*ZarTest::Record(1, u"2.0"));
  EXPECT_EQ(updateFailure.GetCode(), kConsumerFailed);
  EXPECT_EQ(updateFailure.GetSubError().GetCode(), HostAgent::kStoreInjectedFault);
}

TEST_P(SynchronousDataStoreOnStoreTest, ObjectWithoutKeyIsRefusedBeforeTheStoreIsAsked) {
  // Thrown inside the action's start, it comes back as the job control's exception error.
  EXPECT_TRUE(Store(*ZarTest::DwordObject("N", 1)).Contains(kObjectKeyNotFound));
  EXPECT_TRUE(store_.GetOperations().empty());
}

TEST_P(SynchronousDataStoreOnStoreTest, ReportHandsTheSelectionInTheStoresOrder) {
  for (std::uint64_t id : {3, 1, 2}) store_.Seed(*ZarTest::Record(id, u"1.0"));
  // A keyed object of no type, which the pattern does not select.
  std::unique_ptr<Mek::Construction::Unit> untyped =
      Mek::Util::CopyUnit(*ZarTest::DwordObject("ID", 9), *Mek::GetInMemoryUnitFactory());
  Mek::Util::AddTraitToProperty(*untyped, "ID", "PrimaryKey");
  store_.Seed(*untyped);
  Units read;
  ObjectsReader<Units> reader(client_.GetObjectsFactory(), read);
  client_.Report(Core::EntryPoint{}, ViewSpec{ZarTest::RecordPattern(), nullptr}, reader);
  ASSERT_EQ(read.size(), 3U);
  const auto records = store_.GetRecords();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(Mek::Util::AreUnitsEqual(*read[i], *records[i].object));
  }
}

INSTANTIATE_TEST_SUITE_P(Completion, SynchronousDataStoreOnStoreTest,
                         ::testing::Values(Completion::kInline, Completion::kWorker),
                         ZarTest::CompletionName());

}  // namespace
}  // namespace Zar
