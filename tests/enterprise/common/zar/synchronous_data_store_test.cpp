// Tests of the synchronous store client over a scripted post office and registry.
#include "enterprise/common/zar/synchronous_data_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/zar/objects_reader.h"
#include "enterprise/common/zar/service_not_available.h"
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

// A reader that fails is the request's failure; the host never sees the exception and the
// objects after it are not read.
TEST_P(SynchronousDataStoreTest, ReaderFailureFailsTheReportAndSkipsTheRest) {
  class RefusingReader final : public ReportReader {
   public:
    using ReportReader::ReadObject;
    void ReadObject(const Mek::View::Unit&) override {
      if (++reads == 2) throw Common::Error(0xC0DE07, "reader failed", 7, "test", "Read", 7);
    }
    int reads = 0;
  };
  for (int n = 1; n <= 3; ++n) postOffice_.objects.push_back(ZarTest::DwordObject("N", n));
  const SynchronousDataStore store(&postOffice_, &registry_);
  RefusingReader reader;
  try {
    store.Report({}, ViewSpec{}, reader);
    ADD_FAILURE() << "no error";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), 0xC0DE07U);
  }
  EXPECT_EQ(reader.reads, 2);
}

INSTANTIATE_TEST_SUITE_P(Completion, SynchronousDataStoreTest,
                         ::testing::Values(Completion::kInline, Completion::kWorker),
                         ZarTest::CompletionName());

}  // namespace
}  // namespace Zar
