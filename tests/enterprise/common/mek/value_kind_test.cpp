// Tests of the value-kind texts.
#include "enterprise/common/mek/value_kind.h"

#include <gtest/gtest.h>

namespace Mek::Util {
namespace {

TEST(GetValueKindNameTest, KnownKindsByTextOthersByDigits) {
  const struct {
    std::uint32_t kind;
    const char16_t* text;
  } cases[] = {
      {kNil, u"nil"},       {kBoolean, u"boolean"},
      {kSByte, u"sbyte"},   {kQword, u"qword"},
      {kSQword, u"sqword"}, {kDouble, u"double"},
      {kGuid, u"guid"},     {kError, u"error"},
      {kArray, u"array"},   {kComposite, u"composite"},
      {kNoValue, u"17"},    {4294967295u, u"4294967295"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetValueKindName(c.kind), c.text) << c.kind;
}

}  // namespace
}  // namespace Mek::Util
