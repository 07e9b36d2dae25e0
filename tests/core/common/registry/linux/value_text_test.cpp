// The text form of registry values: what each type is written as and what decodes.
#include "core/common/registry/linux/value_text.h"

#include <gtest/gtest.h>

#include "core/common/registry/linux/base64.h"
#include "core/common/string_utils.h"
#include "tests/core/common/registry/linux/registry_test_support.h"

namespace {

using Common::RegTypedBinary;
using Common::RegValueData;
using Common::String;
using Common::Registry::Detail::DecodeBase64;
using Common::Registry::Detail::Deserialize;
using Common::Registry::Detail::EncodeBase64;
using Common::Registry::Detail::Serialize;
using Bytes = std::vector<std::uint8_t>;

TEST(RegistryValueText, EachTypeIsWrittenBetweenQuotesUnderItsTypeName) {
  struct Case {
    RegValueData data;
    const char16_t* type;
    const char16_t* text;
  } const cases[] = {
      {String(u"a \"q\""), u"TString", u"\"a \"q\"\""},
      {std::vector<String>{u"a", u"", u"b"}, u"TMultiString", u"\"a\n\nb\""},
      {std::vector<String>{}, u"TMultiString", u"\"\""},
      {std::uint32_t{0}, u"Tdword", u"\"0\""},
      {std::uint64_t{18446744073709551615u}, u"Tqword", u"\"18446744073709551615\""},
      {Bytes{1, 2, 3, 4}, u"TBinaryValue", u"\"AQIDBA==\""},
      {Bytes{}, u"TBinaryValue", u"\"\""},
      {RegTypedBinary{0x1A, {1, 2, 3}}, u"TTypedBinaryValue", u"\"0000001A;AQID\""},
      {RegTypedBinary{0xFFFFFFFF, {}}, u"TTypedBinaryValue", u"\"FFFFFFFF;\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Common::Utf16ToUtf8String(c.text));
    String type;
    String text;
    Serialize(c.data, type, text);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(text, c.text);
  }
}

TEST(RegistryValueText, StoredTextsDecodeByTheirType) {
  struct Case {
    const char16_t* type;
    const char16_t* text;
    RegValueData expected;
  } const cases[] = {
      {u"TString", u"plain", String(u"plain")},
      {u"TString", u"x\"only one", String(u"x\"only one")},
      {u"TString", u"before\"inside\"\"after", String(u"inside\"")},
      {u"TString", u"", String()},
      {u"TMultiString", u"\"\"", std::vector<String>{u""}},
      {u"TMultiString", u"\"a\n\"", std::vector<String>{u"a"}},
      {u"TMultiString", u"\"a\n\nb\"", std::vector<String>{u"a", u"", u"b"}},
      {u"TMultiString", u"\"\n\"", std::vector<String>{u""}},
      {u"Tdword", u"\" 12\"", std::uint32_t{12}},
      {u"Tdword", u"\"4294967295\"", std::uint32_t{4294967295u}},
      {u"Tqword", u"\"\t18446744073709551615\"", std::uint64_t{18446744073709551615u}},
      {u"TBinaryValue", u"\"AQID\nBA==\"", Bytes{1, 2, 3, 4}},
      {u"TBinaryValue", u"\" A Q = = \"", Bytes{1}},
      {u"TBinaryValue", u"\"AQI=\"", Bytes{1, 2}},
      {u"TBinaryValue", u"\"  \"", Bytes{}},
      {u"TTypedBinaryValue", u"\"0000001a;AQID\"", RegTypedBinary{0x1A, {1, 2, 3}}},
      {u"TTypedBinaryValue", u"\"  1A    ;\"", RegTypedBinary{0x1A, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Common::Utf16ToUtf8String((String(c.type) + u" " + c.text).c_str()));
    RegValueData data;
    const Common::Error error = Deserialize(c.type, c.text, data);
    ASSERT_TRUE(error.IsSuccess()) << std::hex << error.GetCode();
    EXPECT_EQ(data, c.expected);
  }
}

TEST(RegistryValueText, TextsThatDoNotDecodeLeaveTheDataAlone) {
  struct Case {
    const char16_t* type;
    const char16_t* text;
    std::uint32_t code;
  } const cases[] = {
      {u"Tdword", u"\"12 \"", 0xBE0062},
      {u"Tdword", u"\"\"", 0xBE0062},
      {u"Tdword", u"\"4294967296\"", 0xBE0062},
      {u"Tdword", u"\"-1\"", 0xBE0062},
      {u"Tqword", u"\"18446744073709551616\"", 0xBE0062},
      {u"Tqword", u"\"1x\"", 0xBE0062},
      {u"TBinaryValue", u"\"AQIDBA\"", 0xBE0062},
      {u"TBinaryValue", u"\"AQ=D\"", 0xBE0062},
      {u"TBinaryValue", u"\"A===\"", 0xBE0062},
      {u"TBinaryValue", u"\"AQ==AQ==\"", 0xBE0062},
      {u"TBinaryValue", u"\"AQ*=\"", 0xBE0062},
      {u"TBinaryValue", u"\"AQ\u00e9=\"", 0xBE0062},
      {u"TTypedBinaryValue", u"\"1a;AQID\"", 0xBE0062},
      {u"TTypedBinaryValue", u"\";0000001A\"", 0xBE0062},
      {u"TTypedBinaryValue", u"\"\"", 0xBE0062},
      {u"TTypedBinaryValue", u"\"0000001G;AQID\"", 0xBE0062},
      {u"TTypedBinaryValue", u"\"0000001A;AQI\"", 0xBE0062},
      {u"tstring", u"\"x\"", 0xBE0063},
      {u"", u"\"x\"", 0xBE0063},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Common::Utf16ToUtf8String((String(c.type) + u" " + c.text).c_str()));
    RegValueData data = std::uint32_t{7};
    const Common::Error error = Deserialize(c.type, c.text, data);
    EXPECT_EQ(error.GetCode(), c.code);
    EXPECT_EQ(error.GetHead() ? std::string(error.GetHead()->function) : "", "Deserialize");
    EXPECT_EQ(data, RegValueData(std::uint32_t{7}));
  }
}

TEST(RegistryValueText, Base64RoundTripsEveryTailLength) {
  Bytes bytes;
  for (int size = 0; size < 12; ++size) {
    const String text = EncodeBase64(bytes);
    EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
    Bytes decoded;
    ASSERT_TRUE(DecodeBase64(text, decoded));
    EXPECT_EQ(decoded, bytes);
    bytes.push_back(static_cast<std::uint8_t>(0xF7 * size + 0x3D));
  }
  EXPECT_EQ(EncodeBase64(Bytes{0xFB, 0xFF}), u"+/8=");
}

}  // namespace
