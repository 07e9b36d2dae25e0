// Tests of the file-name conversion under a UTF-8 locale.
#include "core/file/unix/native_name.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

class NativeNameTest : public ::testing::Test {
 protected:
  // The converter follows the locale at its first use.
  static void SetUpTestSuite() { ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr); }
};

// Runs first: no conversion before it has needed the converter.
TEST_F(NativeNameTest, AsciiAndEscapesConvertWithoutOpeningTheConverter) {
  ASSERT_FALSE(Detail::IsNameConverterOpen());
  EXPECT_EQ(ToNativeFileName(u"dir/a.txt"), "dir/a.txt");
  EXPECT_EQ(ToNativeFileName(u"x\uF8E9\uF880"), "x\xE9\x80");
  EXPECT_EQ(ToNativeFileName(u""), "");
  EXPECT_FALSE(Detail::IsNameConverterOpen());
}

TEST_F(NativeNameTest, ToNativeUsesTheLocaleCharsetAndUnescapesRawBytes) {
  struct Case {
    const char16_t* name;
    std::string native;
  };
  const Case cases[] = {
      {u"caf\u00e9", "caf\xC3\xA9"},
      {u"caf\uF8E9", "caf\xE9"},
      {u"\u00e9\uF8FF\u00e9", "\xC3\xA9\xFF\xC3\xA9"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.name)));
    EXPECT_EQ(ToNativeFileName(c.name), c.native);
  }
  EXPECT_TRUE(Detail::IsNameConverterOpen());
}

TEST_F(NativeNameTest, UndecodableBytesRoundTripThroughEscapes) {
  struct Case {
    std::string native;
    std::u16string name;
  };
  const Case cases[] = {
      {"\x66\xFF\x67", u"\u0066\uF8FF\u0067"},
      {"caf\xC3\xA9", u"caf\u00e9"},
      {"\xC3", u"\uF8C3"},
      {"a\xE2\x82z", u"a\uF8E2\uF882z"},
      // A name holding an escape character itself keeps all its bytes as escapes.
      {"\xC3\xA9\xEF\xA3\xBF", u"\uF8C3\uF8A9\uF8EF\uF8A3\uF8BF"},
      {"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.native);
    EXPECT_EQ(FromNativeFileName(c.native.c_str()), c.name);
    EXPECT_EQ(ToNativeFileName(c.name.c_str()), c.native);
  }
}

// ICU converts in chunks of 1024 units or bytes; a sequence that straddles the end of one
// keeps every unit in both directions, and the characters after it keep their decoding.
TEST_F(NativeNameTest, LongNamesRoundTripAcrossConversionChunks) {
  const std::string undecodable = "\xF3\xBC\xBC";
  const std::u16string escaped = u"\uF8F3\uF8BC\uF8BC";
  struct Case {
    std::string native;
    std::u16string name;
  };
  const auto a = [](std::size_t n) { return std::string(n, 'a'); };
  const auto ua = [](std::size_t n) { return std::u16string(n, u'a'); };
  std::vector<Case> cases = {
      {a(1023) + undecodable + a(1022) + undecodable, ua(1023) + escaped + ua(1022) + escaped},
      {a(1023) + "\xE2\x82" + a(1023) + "\xE2\x82",
       ua(1023) + u"\uF8E2\uF882" + ua(1023) + u"\uF8E2\uF882"},
  };
  for (const std::size_t before : {1021u, 1022u, 1023u, 1024u, 2045u, 2046u, 2047u, 2048u}) {
    cases.push_back({a(before) + undecodable + "\xC3\xA9", ua(before) + escaped + u"\u00e9"});
    // Ends with a lead byte whose sequence the end of the name cuts short.
    cases.push_back(
        {a(before) + "\xC3\xA9\xF0\x9F\x98\x80\xE9", ua(before) + u"\u00e9\U0001F600\uF8E9"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.native.size() << " bytes, ending "
                 << testing::PrintToString(c.native.substr(c.native.size() - 9)));
    EXPECT_EQ(FromNativeFileName(c.native.c_str()), c.name);
    EXPECT_EQ(ToNativeFileName(c.name.c_str()), c.native);
  }
}

TEST_F(NativeNameTest, CharacterWithoutNativeFormGivesEmptyName) {
  const char16_t loneSurrogate[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(ToNativeFileName(loneSurrogate), "");
}

}  // namespace
