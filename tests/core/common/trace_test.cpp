// Tests of the fan-out of trace records, the threshold, and trace values and fields.
#include "core/common/trace.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/core/common/recording_trace_sink.h"

namespace Common {
namespace {

using Testing::RecordingTraceSink;

// Sends trace records through the process-wide registry to two recording sinks and reads back what
// each received. The sink built with true takes all levels, the other just those the threshold
// lets through. Tests register the sinks they need by address, and the tear-down removes both and
// restores the threshold, so no registration outlives its sink. Trace values are tested apart,
// without the registry.
class TraceTest : public testing::Test {
 protected:
  void TearDown() override {
    UnregisterTraceLogic(&all_);
    UnregisterTraceLogic(&thresholded_);
    SetTraceThreshold(2);
  }

  RecordingTraceSink all_{true};
  RecordingTraceSink thresholded_{false};
};

TEST_F(TraceTest, WithoutSinksNothingHappens) {
  EXPECT_EQ(Detail::GetCompositeTraceLogic(), nullptr);
  // Removing a sink that was never registered has to be harmless, because the tear-down does so
  // after tests that used one sink or none. It must not create the composite either.
  UnregisterTraceLogic(&all_);
  TraceText(5, 1, 2, u"lost");
  TraceError(5, Error(0x40001, ERROR_LOCATION));
  EXPECT_EQ(Detail::GetCompositeTraceLogic(), nullptr);
  EXPECT_TRUE(all_.records.empty());
}

TEST_F(TraceTest, ThresholdHoldsBackLowLevelsFromSinksThatDoNotWantAll) {
  EXPECT_EQ(GetTraceThreshold(), 2);
  RegisterTraceLogic(&all_);
  RegisterTraceLogic(&thresholded_);
  TraceText(1, 0x279, 2, u"low");
  // The threshold is inclusive: with 2 set, level 2 passes and level 1 is held back, for errors as
  // for text.
  TraceText(2, 0x279, 3, u"at threshold");
  TraceError(1, Error(0x40011, ERROR_LOCATION));
  ASSERT_EQ(all_.records.size(), 3U);
  EXPECT_EQ(all_.records[0].text, u"low");
  EXPECT_EQ(all_.records[2].errorCode, 0x40011U);
  ASSERT_EQ(thresholded_.records.size(), 1U);
  EXPECT_EQ(thresholded_.records[0].level, 2);
  EXPECT_EQ(thresholded_.records[0].facility, 0x279);
  EXPECT_EQ(thresholded_.records[0].code, 3);
  EXPECT_EQ(thresholded_.records[0].text, u"at threshold");

  // Lowering the threshold takes effect on sinks already registered: a level 0 record now arrives
  // as the second one.
  SetTraceThreshold(0);
  TraceText(0, 0, 0, u"now wanted");
  EXPECT_EQ(thresholded_.records.size(), 2U);
}

TEST_F(TraceTest, SinkRegisteredTwiceIsOneMember) {
  RegisterTraceLogic(&thresholded_);
  RegisterTraceLogic(&thresholded_);
  TraceText(3, 0, 0, u"once");
  EXPECT_EQ(thresholded_.records.size(), 1U);
  // One removal undoes both registrations, and the composite goes away with its last member.
  UnregisterTraceLogic(&thresholded_);
  EXPECT_EQ(Detail::GetCompositeTraceLogic(), nullptr);
  // A later registration makes the composite again; the threshold kept its value.
  SetTraceThreshold(4);
  RegisterTraceLogic(&thresholded_);
  EXPECT_NE(Detail::GetCompositeTraceLogic(), nullptr);
  EXPECT_EQ(GetTraceThreshold(), 4);
}

TEST_F(TraceTest, FieldsReachTheSinkUnchanged) {
  RegisterTraceLogic(&thresholded_);
  const TraceField fields[] = {{"tag", TraceValue("0x1f")}, {"function", TraceValue("RunLogic")}};
  TraceTextWithFields(4, 0x279, 2, u"missing", fields, 2);
  ASSERT_EQ(thresholded_.records.size(), 1U);
  EXPECT_EQ(thresholded_.records[0].fieldNames, (std::vector<std::string>{"tag", "function"}));
}

TEST_F(TraceTest, AssertionSinkWidensEachByte) {
  RegisterTraceLogic(&thresholded_);
  AssertionTraceSink(5, 0, 27, "caf\xC3");
  ASSERT_EQ(thresholded_.records.size(), 1U);
  // Each byte becomes one unit, so C3 turns into U+00C3. Decoding as UTF-8 would see a cut
  // sequence here.
  EXPECT_EQ(thresholded_.records[0].text, u"caf\u00C3");
  EXPECT_EQ(thresholded_.records[0].code, 27);
}

TEST(TraceValue, NarrowTextIsAnOwnedCopyReleasedToTheEmptyValue) {
  char text[] = "value";
  TraceValue value(text);
  text[0] = 'X';
  EXPECT_EQ(value.GetKind(), TraceValue::kNarrowText);
  EXPECT_STREQ(value.GetNarrowText(), "value");
  std::destroy_at(&value);
  EXPECT_EQ(value.GetKind(), TraceValue::kEmpty);
  EXPECT_EQ(value.GetNarrowText(), nullptr);
  // Puts a live object back before the scope ends, as its destructor runs there once more. Null
  // text keeps the narrow kind, which tells it from the empty value.
  std::construct_at(&value, nullptr);
  EXPECT_EQ(value.GetKind(), TraceValue::kNarrowText);
  EXPECT_EQ(value.GetNarrowText(), nullptr);
}

}  // namespace
}  // namespace Common
