// Tests of message templates: placeholder filling, the four sub-formats and path joining.
#include "vindal/common/impl/string_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/localized_text.h"
#include "core/common/string_utils.h"
#include "tests/core/common/assertion_recorder.h"

namespace Vindal {
namespace {

using Common::MessageKey;
using Common::String;

String Unit(MessageKey key) { return Common::GetLocalizedText(key); }

TEST(StringFormatTest, FillsPlaceholdersNumberByNumber) {
  const struct {
    const char16_t* pattern;
    std::vector<String> args;
    String expected;
    const char* assertion;  // the expression of the one expected report, or null
  } cases[] = {
      {u"no placeholders", {u"a", u"b", u"c"}, u"no placeholders", nullptr},
      {u"{0}:{1}", {u"login", u"secret"}, u"login:secret", nullptr},
      {u"{1} before {0}", {u"a", u"b"}, u"b before a", nullptr},
      {u"{0} and {0}", {u"x"}, u"x and x", nullptr},
      {u"[{0}]", {u"{0}"}, u"[{0}]", nullptr},
      {u"[{0}] {1}", {u"{1}"}, u"[{1}] {1}", nullptr},
      {u"[{0}] {1}", {u"{1}", u"z"}, u"[z] z", nullptr},
      {u"{0}:{1", {u"x", u"y"}, u"x:{1", nullptr},
      {u"{0,simple,p,rest}", {u"x"}, u"xrest}", nullptr},
      {u"{ 0 ,  simple }", {u"x"}, u"x", nullptr},
      {u"<{0,nosuch}>", {u"x"}, u"<>", "false"},
      // A parameter's own placeholder is filled by a later argument.
      {u"{0,choice,1#{1}|2#two}", {u"1", u"later"}, u"later", nullptr},
      {u"{0,choice,0#none|1#one|1<many}", {u"0"}, u"none", nullptr},
      {u"{0,choice,0#none|1#one|1<many}", {u"1"}, u"one", nullptr},
      {u"{0,choice,0#none|1#one|1<many}", {u"5"}, u"many", nullptr},
      {u"{0,choice,5>few|5#five}", {u"2"}, u"few", nullptr},
      {u"{0,choice,0#none|1#one}", {u"7"}, u"", nullptr},
      {u"{0,choice,\uF8001#a|b\uF800#quoted}", {u"5"}, u"", nullptr},
      {u"{0,choice,\uF8001#a|b\uF800#quoted}", {u""}, u"quoted", nullptr},
      {u"{0,bytesize,2}", {u"1536"}, u"1.5 " + Unit(MessageKey::StringFormatUnitKiB), nullptr},
      {u"{0,bytesize,2}", {u"512"}, u"512 " + Unit(MessageKey::StringFormatUnitBytes), nullptr},
      {u"{0,bytesize,1}", {u"1572864"}, u"1.5 " + Unit(MessageKey::StringFormatUnitMiB), nullptr},
      {u"{0,bytesize}", {u"1572864"}, u"1 " + Unit(MessageKey::StringFormatUnitMiB), nullptr},
      {u"{0,bytesize,1}",
       {u"3298534883328"},
       u"3 " + Unit(MessageKey::StringFormatUnitTiB),
       nullptr},
      {u"{0,bytesize,1}", {u"1125899906842624"}, u"1 ", "measureID < 5"},
      {u"{0,currency,2}", {u"3.14159"}, u"3.14", nullptr},
      {u"{0,currency,2}", {u"3.1"}, u"3.1", nullptr},
      {u"{0,currency}", {u"3.14159"}, u"3.14159", nullptr},
      // Precisions at the edges of their range cut nothing off and wrap nothing around.
      {u"{0,currency,0}", {u"3.14159"}, u"3.14159", nullptr},
      {u"{0,currency,4294967296}", {u"3.14159"}, u"3.14159", nullptr},
      {u"{0,currency,18446744073709551614}", {u"3.14159"}, u"3.14159", nullptr},
      {u"{0,currency,18446744073709551615}", {u"3.14159"}, u"3.14159", nullptr},
      {u"{1,currency,{0}}", {u"18446744073709551615", u"3.14159"}, u"3.14159", nullptr},
      {u"{0,bytesize,4294967296}",
       {u"1536"},
       u"1.5 " + Unit(MessageKey::StringFormatUnitKiB),
       nullptr},
      {u"{0,bytesize,18446744073709551615}",
       {u"1536"},
       u"1.5 " + Unit(MessageKey::StringFormatUnitKiB),
       nullptr},
  };
  for (const auto& c : cases) {
    Common::Testing::AssertionRecorder recorder;
    StringFormat format(c.pattern);
    for (const String& arg : c.args) format.Arg(arg);
    const std::vector<std::string> reports = recorder.Take();
    const std::string label = Common::Utf16ToUtf8String(c.pattern);
    EXPECT_EQ(format.GetText(), c.expected) << label;
    if (c.assertion == nullptr) {
      EXPECT_TRUE(reports.empty()) << label;
    } else {
      ASSERT_EQ(reports.size(), 1u) << label;
      EXPECT_NE(reports[0].find(std::string("Assertion failed: ") + c.assertion + ", file " +
                                "vindal/common/impl/string_format, line "),
                std::string::npos)
          << reports[0];
    }
  }
}

class PrefixingSubformat final : public SubformatBase {
 public:
  void Format(const String& argument, String& out, const String& parameter) override {
    out = parameter + argument;
  }
};

TEST(StringFormatTest, ARegisteredSubformatReplacesOneOfTheSameName) {
  StringFormat format(u"{0,simple,>}");
  format.RegisterSubformat(u"simple", std::make_unique<PrefixingSubformat>());
  EXPECT_EQ(format.Arg(u"x").GetText(), u">x");
}

TEST(StringFormatTest, JoinPathInsertsABackslashOnlyWithoutASeparator) {
  const struct {
    const char16_t* path;
    const char16_t* name;
    const char16_t* expected;
  } cases[] = {
      {u"/var/lib/", u"agent", u"/var/lib/agent"},
      {u"/var/lib", u"agent", u"/var/lib\\agent"},
      {u"C:\\work\\", u"agent", u"C:\\work\\agent"},
      {u"", u"agent", u"agent"},
      {u"/var/lib", u"", u"/var/lib"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinPath(c.path, c.name), c.expected) << Common::Utf16ToUtf8String(c.path);
  }
}

}  // namespace
}  // namespace Vindal
