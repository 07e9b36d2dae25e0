// Tests of the command-line tokenizer under the shell and the Windows conventions.
#include "core/common/cmdline_tokenizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/common/error.h"
#include "core/common/string_utils.h"

namespace Common {
namespace {

std::vector<String> Tokens(const char16_t* text, std::int32_t style) {
  std::vector<String> tokens;
  for (auto tokenizer = TokenizeCommandLine(text, style); tokenizer->IsValid(); tokenizer->Next()) {
    tokens.push_back(tokenizer->GetToken());
  }
  return tokens;
}

constexpr std::int32_t kShell = kShellCommandLine;
constexpr std::int32_t kWindows = kWindowsCommandLine;

TEST(CmdlineTokenizerTest, SplitsUnderBothConventions) {
  const struct {
    std::int32_t style;
    const char16_t* text;
    std::vector<String> tokens;
  } cases[] = {
      {kShell, u"a \"b c\" d", {u"a", u"b c", u"d"}},
      {kWindows, u"a \"b c\" d", {u"a", u"b c", u"d"}},
      {kShell, u" \t a \t\t b\t ", {u"a", u"b"}},
      {kShell, u"", {}},
      {kShell, u" \t ", {}},
      {kShell, u"\"\"", {u""}},
      {kWindows, u"\"\" ''", {u"", u"''"}},
      {kShell, u"''", {u""}},
      {kShell, u"\"a\"\"b\"", {u"a\"b"}},
      {kWindows, u"\"a\"\"b\"", {u"a\"b"}},
      {kShell, u"\"a\" \"b\"", {u"a", u"b"}},
      {kShell, u"\"a\"b", {u"ab"}},
      {kWindows, u"x\"a b\"y", {u"xa by"}},
      // Windows: backslashes count only in a run that a quote mark follows.
      {kWindows, u"a\\\\\\\"b", {u"a\\\"b"}},
      {kWindows, u"a\\\\\"b c\"", {u"a\\b c"}},
      {kWindows, u"a\\\"b", {u"a\"b"}},
      {kWindows, u"a\\\\\\\\\"b c\"", {u"a\\\\b c"}},
      {kWindows, u"\"a\\\"b\"", {u"a\"b"}},
      {kWindows, u"C:\\dir\\x", {u"C:\\dir\\x"}},
      {kWindows, u"a\\\\\\ b\\", {u"a\\\\\\", u"b\\"}},
      {kWindows, u"'abc", {u"'abc"}},
      // Shell: backslashes escape outside quotes, and before " and \ inside double quotes.
      {kShell, u"a\\ b", {u"a b"}},
      {kShell, u"\\'\\\"\\\\", {u"'\"\\"}},
      {kShell, u"'it''s'", {u"it's"}},
      {kShell, u"\"x\\\"y\"", {u"x\"y"}},
      {kShell, u"\"x\\\\y\"", {u"x\\y"}},
      {kShell, u"\"x\\ny\"", {u"x\\ny"}},
      {kShell, u"'a\\b'", {u"a\\b"}},
      {kShell, u"\"it's\" 'say \"hi\"'", {u"it's", u"say \"hi\""}},
      {kShell, u"'a b'c\" d\"", {u"a bc d"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Tokens(c.text, c.style), c.tokens)
        << (c.style == kShell ? "shell: " : "windows: ") << Utf16ToUtf8String(c.text);
  }
}

TEST(CmdlineTokenizerTest, MalformedTextThrowsA) {
  const struct {
    std::int32_t style;
    const char16_t* text;
    const char* function;
    std::uint32_t line;
  } cases[] = {
      {kShell, u"abc\\", "Get", 96},
      {kShell, u"'abc", "ReadUntilQuote", 377},
      {kShell, u"\"abc\\\"", "ReadUntilQuote", 377},
      {kWindows, u"\"abc", "ReadUntilQuote", 377},
      {kWindows, u"a \"b\"\"", "ReadUntilQuote", 377},
  };
  for (const auto& c : cases) {
    try {
      TokenizeCommandLine(c.text, c.style);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.GetCode(), 0xAu);
      EXPECT_STREQ(error.GetHead()->function, c.function);
      EXPECT_EQ(error.GetHead()->line, c.line);
      EXPECT_NE(error.GetMessage(), u"");
    }
  }
}

TEST(CmdlineTokenizerTest, NullTextHasNoTokens) {
  EXPECT_FALSE(TokenizeCommandLine(nullptr, kShell)->IsValid());
}

}  // namespace
}  // namespace Common
