// Fuzzes template filling: any template and arguments are filled without fault, a template
// without braces comes back as it was, templates made of braces, numbers and sub-formats are
// filled without fault, and a cut after the decimal point keeps what a cut by hand keeps.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "core/common/string_utils.h"
#include "vindal/common/impl/string_format.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Unknown sub-formats are reported as assertions, which would only slow the runs.
  setenv("ORVANTA_SAFE_ASSERT", "off", 1);
  return 0;
}

namespace {

// Pieces that generated templates are made of: braces, separators, numbers of every size,
// the sub-format names and the characters their parameters give meaning to.
const char16_t* const kPieces[] = {
    u"{",
    u"}",
    u",",
    u"0",
    u"1",
    u"2",
    u" ",
    u"simple",
    u"choice",
    u"currency",
    u"bytesize",
    u"nosuch",
    u"#",
    u"|",
    u"<",
    u">",
    u"\u2264",
    u"\uF800",
    u"4294967296",
    u"18446744073709551614",
    u"18446744073709551615",
    u"99999999999999999999",
    u".",
    u"x",
};
const char16_t* const kArguments[] = {
    u"3.14159", u"1536", u"5", u"", u"{0}", u"{1,currency,2}", u"1125899906842624", u"x.y.z"};

// The cut by hand: the text up to the point and at most `precision` characters after it.
Common::String CutByHand(const Common::String& text, std::uint64_t precision) {
  const std::size_t point = text.find(u'.');
  if (point == Common::String::npos || text.size() - point - 1 <= precision) return text;
  return text.substr(0, point + 1 + static_cast<std::size_t>(precision));
}

// Input after the byte 0xFF: eight bytes of a precision, one byte choosing the argument, one
// byte per piece of the template.
void FuzzGenerated(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return;
  std::uint64_t precision = 0;
  for (std::size_t i = 0; i < 8; ++i) precision = precision << 8 | data[i];
  const Common::String argument = kArguments[data[8] % std::size(kArguments)];
  if (Vindal::CutAfterDecimalPoint(argument, static_cast<std::size_t>(precision)) !=
      CutByHand(argument, precision)) {
    std::abort();
  }
  Common::String pattern;
  for (std::size_t i = 9; i < size; ++i) pattern += kPieces[data[i] % std::size(kPieces)];
  Vindal::StringFormat format(pattern.c_str());
  for (std::size_t i = 0; i < 3; ++i) {
    format.Arg(kArguments[(data[8] + i) % std::size(kArguments)]);
  }
}

}  // namespace

// Input: the template and up to eight arguments, UTF-8, separated by zero bytes; or, after
// a first byte 0xFF (never part of UTF-8), a template made of pieces.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0 && data[0] == 0xFF) {
    FuzzGenerated(data + 1, size - 1);
    return 0;
  }
  std::vector<std::string> pieces(1);
  for (std::size_t at = 0; at < size; ++at) {
    if (data[at] != 0) {
      pieces.back().push_back(static_cast<char>(data[at]));
    } else if (pieces.size() < 9) {
      pieces.emplace_back();
    } else {
      break;
    }
  }
  std::vector<Common::String> parts(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    Common::ConvertUtf8ToUtf16(parts[i], pieces[i].data(), pieces[i].size());
  }
  // An overlong encoding can give a zero unit, which ends the template.
  const Common::String pattern(parts[0].c_str());
  Vindal::StringFormat format(pattern.c_str());
  for (std::size_t i = 1; i < parts.size(); ++i) format.Arg(parts[i]);
  if (pattern.find(u'{') == Common::String::npos && format.GetText() != pattern) std::abort();
  return 0;
}
