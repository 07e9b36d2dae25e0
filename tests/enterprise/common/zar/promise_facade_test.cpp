// Tests of the promise facade: the count request and the register action.
#include "enterprise/common/zar/promise_facade.h"

#include <gtest/gtest.h>

#include "enterprise/common/async/waiting_handler.h"
#include "enterprise/common/mek/const_data_accessor.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/value_getter.h"
#include "enterprise/common/zar/service_not_available.h"
#include "tests/enterprise/common/zar/scripted_store.h"

namespace Zar {
namespace {

using ZarTest::Completion;

class PromiseFacadeTest : public ::testing::TestWithParam<Completion> {
 protected:
  // The count the store's answer gives, and the request's result.
  std::pair<std::uint32_t, Common::Error> ReadCount(const ViewSpec& view) {
    std::uint32_t count = 99;
    Async::WaitingHandler handler(1);
    const std::shared_ptr<Async::Job> job = PromiseFacadeImpl::ReadCountAction(
        ServiceHolder(&postOffice_, nullptr, Mek::GetInMemoryUnitFactory()), Core::EntryPoint{},
        view, count, handler);
    const Common::Error result = handler.Wait(nullptr);
    return {count, result};
  }

  ZarTest::ScriptedPostOffice postOffice_{GetParam()};
};

TEST_P(PromiseFacadeTest, CountIsTheCounterValueOfTheLastReportedObject) {
  struct Case {
    std::vector<std::uint32_t> values;
    std::uint32_t count;
  };
  for (const Case& c : {Case{{42}, 42}, Case{{42, 7}, 7}, Case{{}, 0}}) {
    postOffice_.objects.clear();
    for (std::uint32_t value : c.values) {
      postOffice_.objects.push_back(ZarTest::DwordObject("CounterValue", value));
    }
    const auto [count, result] = ReadCount(ViewSpec{});
    EXPECT_TRUE(result.IsSuccess());
    EXPECT_EQ(count, c.count);
  }
}

TEST_P(PromiseFacadeTest, EachCountSendsItsOwnTemplateAndLeavesTheCallersViewAlone) {
  const ViewSpec view{ZarTest::DwordObject("P", 1), ZarTest::DwordObject("LimitOptions", 7)};
  ReadCount(view);
  ReadCount(view);
  ASSERT_EQ(postOffice_.views.size(), 2U);
  Common::Guid ids[2];
  for (int i = 0; i < 2; ++i) {
    const ViewSpec& sent = postOffice_.views[i];
    EXPECT_EQ(sent.pattern, view.pattern);
    const Mek::ConstDataAccessor options(sent.options.get());
    ids[i] = *Mek::Util::GetUnitValue<Common::Guid>(
        options["Counter"]["CounterObjectTemplate"]["ID"].GetUnit());
    EXPECT_EQ(Mek::Util::GetUnitValue<std::uint32_t>(options["LimitOptions"].GetUnit()), 7U);
  }
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_TRUE(Mek::Util::AreUnitsEqual(*view.options, *ZarTest::DwordObject("LimitOptions", 7)));
}

TEST_P(PromiseFacadeTest, StoreFailureReachesTheHandlerUnchanged) {
  postOffice_.result = Common::Error(0xC0DE02, "count failed", 2, "host", "Report", 2);
  EXPECT_EQ(ReadCount(ViewSpec{}).second, postOffice_.result);
}

TEST(PromiseFacadeServicesTest, MissingServicesThrowBeforeTheStoreIsAsked) {
  ZarTest::ScriptedPostOffice postOffice(Completion::kInline);
  const PromiseFacade noRegistry(&postOffice, nullptr, Mek::GetInMemoryUnitFactory());
  EXPECT_THROW(noRegistry.Register(ZarTest::DwordObject("P", 1)), ServiceNotAvailable);

  std::uint32_t count = 5;
  Async::WaitingHandler handler(1);
  for (const ServiceHolder& services :
       {ServiceHolder(&postOffice, nullptr, nullptr),
        ServiceHolder(nullptr, nullptr, Mek::GetInMemoryUnitFactory())}) {
    EXPECT_THROW(PromiseFacadeImpl::ReadCountAction(services, Core::EntryPoint{}, ViewSpec{},
                                                    count, handler),
                 ServiceNotAvailable);
  }
  EXPECT_EQ(count, 0U);
  EXPECT_TRUE(postOffice.views.empty());
}

INSTANTIATE_TEST_SUITE_P(Completion, PromiseFacadeTest,
                         ::testing::Values(Completion::kInline, Completion::kWorker),
                         ZarTest::CompletionName());

}  // namespace
}  // namespace Zar
