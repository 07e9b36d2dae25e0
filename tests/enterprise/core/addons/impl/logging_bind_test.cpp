// Tests of the trace sink bound to the host's logging library, against its stand-in.
#include "enterprise/core/addons/impl/logging_bind.h"

#include <gtest/gtest.h>

#include "core/common/trace.h"
#include "core/common/trace_value.h"
#include "enterprise/core/addons/impl/addon_controller.h"
#include "ext/include/logging/log.h"
#include "host/tracekit/test_control.h"

namespace {

using HostTest::TraceKit::EntryKind;
using HostTest::TraceKit::TraceRecord;

// The controller's sink is the first of the process; every test makes sure it exists.
class LoggingBindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Core::GetAddonController();
    HostTest::TraceKit::Clear();
  }
};

// Below the threshold of 2, with a second sink object alive: exactly one record arrives,
// with the host's own record first and no context.
TEST_F(LoggingBindTest, OnlyTheFirstSinkRegistersAndTakesEveryLevel) {
  const Logging::Bind second;
  Common::TraceText(0, 0xC1, 0x33, u"below the threshold");

  const std::vector<TraceRecord> records = HostTest::TraceKit::Take().records;
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0].entry, EntryKind::kText);
  EXPECT_EQ(records[0].tracer, Logging_GetTracer());
  EXPECT_EQ(records[0].context, nullptr);
  EXPECT_EQ(records[0].level, 0);
  EXPECT_EQ(records[0].facility, 0xC1);
  EXPECT_EQ(records[0].code, 0x33);
  EXPECT_EQ(records[0].text, u"below the threshold");
}

TEST_F(LoggingBindTest, FieldsAndErrorsReachTheirOwnEntries) {
  const Common::TraceField fields[] = {{"tag", Common::TraceValue("0x1f")},
                                       {"function", Common::TraceValue("RunLogic")}};
  Common::TraceTextWithFields(4, 0x279, 2, u"not found", fields, 2);
  Common::Error error(0x2790001, ERROR_LOCATION);
  error.AddSubError(Common::Error(0x40011, ERROR_LOCATION));
  Common::TraceError(1, error);

  const std::vector<TraceRecord> records = HostTest::TraceKit::Take().records;
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(records[0].entry, EntryKind::kFields);
  EXPECT_EQ(records[0].tracer, Logging_GetTracer());
  ASSERT_EQ(records[0].fields.size(), 2U);
  EXPECT_EQ(records[0].fields[0].name, "tag");
  EXPECT_EQ(records[0].fields[0].text, "0x1f");
  EXPECT_EQ(records[0].fields[1].name, "function");
  EXPECT_EQ(records[0].fields[1].text, "RunLogic");
  EXPECT_EQ(records[1].entry, EntryKind::kError);
  EXPECT_EQ(records[1].tracer, Logging_GetTracer());
  EXPECT_EQ(records[1].context, nullptr);
  EXPECT_EQ(records[1].level, 1);
  ASSERT_EQ(records[1].errorChain.size(), 2U);
  EXPECT_EQ(records[1].errorChain[0].code, 0x2790001U);
  EXPECT_EQ(records[1].errorChain[1].code, 0x40011U);
}

// The forms without a context are the ones other callers use; they pass a null context.
TEST_F(LoggingBindTest, FormsWithoutContextPassNone) {
  Logging::Bind sink;
  sink.Trace(2, 1, 2, u"text");
  sink.TraceError(2, Common::Error(0x10002, ERROR_LOCATION));
  int context = 0;
  sink.Trace(&context, 2, 1, 2, u"with context");

  const std::vector<TraceRecord> records = HostTest::TraceKit::Take().records;
  ASSERT_EQ(records.size(), 3U);
  EXPECT_EQ(records[0].context, nullptr);
  EXPECT_EQ(records[1].context, nullptr);
  EXPECT_EQ(records[2].context, &context);
  EXPECT_TRUE(sink.WantsAllLevels());
}

}  // namespace
