// Tests of the object processor and the write path over a scripted report and registry.
#include "enterprise/common/zar/object_processor.h"

#include <gtest/gtest.h>

#include "enterprise/common/async/waiting_handler.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/zar/async_report.h"
#include "enterprise/common/zar/get_object_key.h"
#include "tests/enterprise/common/zar/scripted_store.h"

namespace Zar {
namespace {

using ZarTest::Completion;

class WritePathTest : public ::testing::TestWithParam<Completion> {
 protected:
  Common::Error Write(const Mek::View::Unit& object) {
    Async::WaitingHandler handler(1);
    const std::shared_ptr<Async::Job> job = Detail::StartWriteObject(
        Core::EntryPoint{}, object, postOffice_, registry_, factory_, handler);
    return handler.Wait(nullptr);
  }

  const Mek::Construction::UnitFactory& factory_ = *Mek::GetInMemoryUnitFactory();
  ZarTest::ScriptedPostOffice postOffice_{GetParam()};
  ZarTest::ScriptedRegistry registry_{GetParam()};
};

TEST_P(WritePathTest, NothingFoundRegistersTheObjectOnceUnderAKeyLookup) {
  const auto object = ZarTest::Record(5, u"2.0");
  ASSERT_TRUE(Write(*object).IsSuccess());
  const auto calls = registry_.Calls();
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].kind, "Register");
  EXPECT_TRUE(Mek::Util::AreUnitsEqual(*calls[0].object, *object));
  ASSERT_EQ(postOffice_.views.size(), 1U);
  const ViewSpec& lookup = postOffice_.views[0];
  EXPECT_EQ(lookup.options, nullptr);
  EXPECT_TRUE(Mek::Util::HasTrait(*lookup.pattern, "ObjectID"));
  EXPECT_TRUE(Mek::Util::AreValuesEqual(*lookup.pattern, GetObjectKey(*object)));
}

TEST_P(WritePathTest, EveryStoredMatchIsUpdatedWithTheNewKeyAfterThePreviousCompleted) {
  const auto object = ZarTest::Record(5, u"2.0");
  postOffice_.objects = {ZarTest::Record(5, u"1.0"), ZarTest::Record(5, u"2.0")};
  ASSERT_TRUE(Write(*object).IsSuccess());
  const auto calls = registry_.Calls();
  ASSERT_EQ(calls.size(), 2U);
  for (const auto& call : calls) {
    EXPECT_EQ(call.kind, "Update");
    EXPECT_TRUE(call.previousCompleted);
    EXPECT_TRUE(Mek::Util::AreUnitsEqual(*call.key, GetObjectKey(*object)));
    EXPECT_TRUE(Mek::Util::HasTrait(*call.patch, "PackedDiff"));
  }
  // The stored object equal to the new one still gets its (empty) difference.
  EXPECT_FALSE(Mek::Util::HasTrait(*calls[0].patch, "EmptyDiff"));
  EXPECT_TRUE(Mek::Util::HasTrait(*calls[1].patch, "EmptyDiff"));
}

TEST_P(WritePathTest, FailedUpdateIsAConsumerFailureAndFailedRegisterItsOwnError) {
  registry_.result = Common::Error(0xC0DE03, "registry failed", 3, "host", "Update", 3);
  const auto object = ZarTest::Record(5, u"2.0");
  const Common::Error registerFailure = Write(*object);
  EXPECT_TRUE(registerFailure.Contains(0xC0DE03));
  EXPECT_FALSE(registerFailure.Contains(kConsumerFailed));

  postOffice_.objects = {ZarTest::Record(5, u"1.0"), ZarTest::Record(5, u"1.5")};
  const Common::Error updateFailure = Write(*object);
  EXPECT_EQ(updateFailure.GetCode(), kConsumerFailed);
  EXPECT_EQ(updateFailure.GetSubError(), registry_.result);
  // No update after the failed one.
  EXPECT_EQ(registry_.Calls().size(), 2U);
}

TEST_P(WritePathTest, FailedReportEndsTheJobWithoutAskingTheRegistry) {
  postOffice_.result = Common::Error(0xC0DE04, "report failed", 4, "host", "Report", 4);
  EXPECT_TRUE(Write(*ZarTest::Record(5, u"2.0")).Contains(0xC0DE04));
  EXPECT_TRUE(registry_.Calls().empty());
}

TEST_P(WritePathTest, ObjectWithoutKeyFailsBeforeTheStoreIsAsked) {
  Async::WaitingHandler handler(1);
  try {
    Detail::StartWriteObject(Core::EntryPoint{}, *ZarTest::DwordObject("N", 1), postOffice_,
                             registry_, factory_, handler);
    ADD_FAILURE() << "no error";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), kObjectKeyNotFound);
  }
  EXPECT_TRUE(postOffice_.views.empty());
  EXPECT_TRUE(registry_.Calls().empty());
}

TEST(SelectWriteKeyTest, KeyIsMarkedPrimaryUnlessItCarriesAKeyMarkAndAlwaysObjectID) {
  const Mek::Construction::UnitFactory& factory = *Mek::GetInMemoryUnitFactory();
  struct Case {
    const char* mark;
    bool primary, foreign;
  };
  for (const Case& c : {Case{nullptr, true, false}, Case{"PrimaryKey", true, false},
                        Case{"ForeignKey", false, true}}) {
    SCOPED_TRACE(c.mark ? c.mark : "no mark");
    auto key = Mek::Util::CopyUnit(*ZarTest::DwordObject("SequencedID", 1), factory);
    if (c.mark != nullptr) Mek::Util::AddNilTrait(*key, Mek::Name(std::string(c.mark)), factory);
    const auto pattern = SelectWriteKey(*key, factory);
    EXPECT_EQ(Mek::Util::HasTrait(*pattern, "PrimaryKey"), c.primary);
    EXPECT_EQ(Mek::Util::HasTrait(*pattern, "ForeignKey"), c.foreign);
    EXPECT_TRUE(Mek::Util::HasTrait(*pattern, "ObjectID"));
    EXPECT_TRUE(Mek::Util::AreValuesEqual(*pattern, *key));
    EXPECT_FALSE(Mek::Util::HasTrait(*key, "ObjectID"));
  }
}

INSTANTIATE_TEST_SUITE_P(Completion, WritePathTest,
                         ::testing::Values(Completion::kInline, Completion::kWorker),
                         ZarTest::CompletionName());

}  // namespace
}  // namespace Zar
