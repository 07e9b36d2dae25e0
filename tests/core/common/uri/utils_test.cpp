// Tests of percent-decoding.
#include "core/common/uri/utils.h"

#include <gtest/gtest.h>

#include "core/common/error.h"

namespace Common {
namespace {

// Pins how one hex digit converts, how percent escapes in a text decode, and what the errors of
// both carry. DecodeSymbols wraps the digit error, so 0x260005 stands alone in the first test and
// is the sub-error of 0x260006 in the last. The recorded source positions are compared too, so
// moving the throwing code breaks these checks.
TEST(UriUtilsTest, HexDigits) {
  EXPECT_EQ(StringToHexDigit('0'), 0);
  EXPECT_EQ(StringToHexDigit('9'), 9);
  EXPECT_EQ(StringToHexDigit('a'), 10);
  EXPECT_EQ(StringToHexDigit('F'), 15);
  try {
    StringToHexDigit('g');
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.GetCode(), 0x260005u);
    EXPECT_EQ(String(error.GetWideTextField("symbol")), u"g");
    EXPECT_STREQ(error.GetFieldNames(), "symbol,$module");
    EXPECT_STREQ(error.GetHead()->function, "StringToHexDigit");
    EXPECT_EQ(error.GetHead()->line, 149u);
    EXPECT_NE(error.GetMessage(), u"");
  }
}

TEST(UriUtilsTest, DecodeSymbols) {
  // An escape needs two characters after the percent sign: %41 becomes A, while the trailing %4 is
  // too short and stays as text.
  EXPECT_EQ(DecodeSymbols("a%41b%4"), "aAb%4");
  EXPECT_EQ(DecodeSymbols("%"), "%");
  EXPECT_EQ(DecodeSymbols("%2"), "%2");
  EXPECT_EQ(DecodeSymbols("p%40ss%2fw"), "p@ss/w");
  // A decoded null byte counts as data, so the result has length 1.
  EXPECT_EQ(DecodeSymbols("%00"), std::string(1, '\0'));
  EXPECT_EQ(DecodeSymbols("%FF"), "\xFF");
}

TEST(UriUtilsTest, BadEscapeCarriesTextAndCause) {
  try {
    DecodeSymbols("%G1");
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.GetCode(), 0x260006u);
    EXPECT_STREQ(error.GetTextField("string"), "%G1");
    EXPECT_STREQ(error.GetFieldNames(), "string,$module");
    EXPECT_STREQ(error.GetHead()->function, "DecodeSymbols");
    EXPECT_EQ(error.GetHead()->line, 199u);
    const Error cause = error.GetSubError();
    EXPECT_EQ(cause.GetCode(), 0x260005u);
    EXPECT_EQ(String(cause.GetWideTextField("symbol")), u"G");
  }
}

}  // namespace
}  // namespace Common
