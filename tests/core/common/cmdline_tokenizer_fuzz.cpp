// Fuzzes the command-line tokenizer: any text either throws the malformed-text error or
// gives tokens that, quoted again under the same convention, tokenize to themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/common/cmdline_tokenizer.h"
#include "core/common/error.h"

namespace {

using Common::String;

// Shell: each token in single quotes, a quote mark as a closing and an opening one.
String QuoteForShell(const String& token) {
  String quoted = u"'";
  for (const char16_t c : token) quoted += c == u'\'' ? String(u"''") : String(1, c);
  return quoted + u"'";
}

// Windows: each token in double quotes, a quote mark escaped with a backslash, and every
// run of backslashes before a quote mark doubled.
String QuoteForWindows(const String& token) {
  String quoted = u"\"";
  std::size_t backslashes = 0;
  for (const char16_t c : token) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, u'\\');
  return quoted + u"\"";
}

std::vector<String> Tokenize(const String& text, std::int32_t style) {
  std::vector<String> tokens;
  for (auto e = Common::TokenizeCommandLine(text.c_str(), style); e->IsValid(); e->Next()) {
    tokens.push_back(e->GetToken());
  }
  return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Bytes as UTF-16 units up to the first zero unit; a small alphabet makes the special
  // characters frequent.
  static constexpr char16_t kAlphabet[] = u" \t\"'\\ab";
  String text;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit == 0) break;
    text += unit < 0x100 ? kAlphabet[unit % (sizeof kAlphabet / sizeof(char16_t) - 1)] : unit;
  }
  for (const std::int32_t style : {Common::kShellCommandLine, Common::kWindowsCommandLine}) {
    std::vector<String> tokens;
    try {
      tokens = Tokenize(text, style);
    } catch (const Common::Error& error) {
      if (error.GetCode() != Common::kMalformedCommandLineError) std::abort();
      continue;
    }
    String quoted;
    for (const String& token : tokens) {
      quoted +=
          (style == Common::kShellCommandLine ? QuoteForShell(token) : QuoteForWindows(token)) +
          u" ";
    }
    if (Tokenize(quoted, style) != tokens) std::abort();
  }
  return 0;
}
