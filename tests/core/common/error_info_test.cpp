// Tests of error types with named fields.
#include "core/common/error_info.h"

#include <gtest/gtest.h>

#include "core/common/error_record.h"

namespace Common {
namespace {

using PathErrorInfo = ErrorInfo<WideTextField<"path">>;
using MixedErrorInfo =
    ErrorInfo<WideTextField<"path1">, TextField<"name">, NumberField<"TraceLevel">>;

TEST(ErrorInfoTest, FieldNamesEndWithModule) {
  EXPECT_STREQ(PathErrorInfo::FieldNames(), "path,$module");
  EXPECT_STREQ(MixedErrorInfo::FieldNames(), "path1,name,TraceLevel,$module");
  EXPECT_STREQ(PathErrorInfo::Make(1, nullptr, u"/a", ERROR_LOCATION).GetFieldNames(),
               "path,$module");
}

TEST(ErrorInfoTest, FieldsAnswerOnlyTheirOwnTypeAndName) {
  const Error error =
      MixedErrorInfo::Make(0x40011, u"message", u"/tmp/x", "entry", -7, ERROR_LOCATION);
  EXPECT_EQ(error.GetCode(), 0x40011u);
  EXPECT_EQ(error.GetMessage(), u"message");
  EXPECT_EQ(String(error.GetWideTextField("path1")), u"/tmp/x");
  EXPECT_STREQ(error.GetTextField("name"), "entry");
  EXPECT_EQ(error.GetNumberField("TraceLevel"), -7);
  // A field of another type or an unknown name answers nothing; "$module" is always there.
  EXPECT_EQ(error.GetTextField("path1"), nullptr);
  EXPECT_EQ(error.GetWideTextField("name"), nullptr);
  EXPECT_EQ(error.GetNumberField("name"), 0);
  EXPECT_EQ(error.GetWideTextField("path"), nullptr);
  EXPECT_STREQ(error.GetTextField("$module"), "wendrel_lxa64_43601");
}

TEST(ErrorInfoTest, NullTextsAndCodeZero) {
  const Error none = PathErrorInfo::Make(3, nullptr, nullptr, ERROR_LOCATION);
  EXPECT_EQ(none.GetWideTextField("path"), nullptr);
  EXPECT_EQ(none.GetMessage(), u"");
  EXPECT_TRUE(PathErrorInfo::Make(0, u"m", u"/a", ERROR_LOCATION).IsSuccess());
}

TEST(ErrorInfoTest, CloneIsAValidByteCopy) {
  const Error error = MixedErrorInfo::Make(9, u"m", u"\u00E9", "n", 42, ERROR_LOCATION);
  ErrorNode* clone = error.GetHead()->ops->Clone(error.GetHead());
  ASSERT_NE(clone, nullptr);
  const Error copy(clone);
  ReleaseErrorChain(clone);
  EXPECT_NE(copy.GetHead(), error.GetHead());
  EXPECT_EQ(String(copy.GetWideTextField("path1")), u"\u00E9");
  EXPECT_STREQ(copy.GetTextField("name"), "n");
  EXPECT_EQ(copy.GetNumberField("TraceLevel"), 42);
  EXPECT_EQ(copy.GetMessage(), u"m");
}

TEST(ErrorInfoTest, ExhaustedMemoryGivesOutOfMemoryError) {
  auto previous = Detail::SetNodeAllocatorForTesting([](std::size_t) -> void* { return nullptr; });
  const Error error = PathErrorInfo::Make(0x40011, u"m", u"/a", ERROR_LOCATION);
  Detail::SetNodeAllocatorForTesting(previous);
  EXPECT_EQ(error.GetCode(), 0xFFF2u);
  EXPECT_EQ(error.GetWideTextField("path"), nullptr);
}

}  // namespace
}  // namespace Common
