// Text helpers shared by every layer; stateless and safe on any thread.
#include "core/common/string_utils.h"

#include <unicode/unistr.h>

#include <cctype>
#include <cstdlib>
#include <limits>

namespace Common {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Continuation bytes have the form 10xxxxxx.
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The number of bytes available from `text` up to `limit` or a zero byte, capped at `want`.
std::size_t Available(const unsigned char* text, std::size_t at, std::size_t limit,
                      std::size_t want) {
  std::size_t n = 0;
  while (n < want && at + n < limit && text[at + n] != 0) ++n;
  return n;
}

template <typename Char>
std::basic_string<Char> Substitute(const std::basic_string<Char>& pattern,
                                   const std::vector<std::basic_string<Char>>& args) {
  std::basic_string<Char> result = pattern;
  std::size_t scan = 0;
  for (;;) {
    // Looks for placeholders of the form {digits}, counted from 0: "{1}-{0}" with "a" and "b"
    // gives "b-a". Other braces stay as text.
    const std::size_t open = result.find(Char('{'), scan);
    if (open == std::basic_string<Char>::npos) return result;
    std::size_t at = open + 1;
    if (at >= result.size() || result[at] < Char('0') || result[at] > Char('9')) {
      scan = open + 1;
      continue;
    }
    std::size_t index = 0;
    for (; at < result.size() && result[at] >= Char('0') && result[at] <= Char('9'); ++at) {
      // Saturate: an index this large is past every argument anyway.
      index = index > args.size() ? index : index * 10 + static_cast<std::size_t>(result[at] - '0');
    }
    // The pattern ended within the digits, so no closing brace can follow.
    if (at == result.size()) return result;
    if (result[at] != Char('}')) {
      scan = at;
      continue;
    }
    // An index without an argument ends the whole substitution: later placeholders stay as they
    // are, even those that have one.
    if (index >= args.size()) return result;
    result.replace(open, at + 1 - open, args[index]);
    // Goes on behind the inserted text, so an argument that itself contains "{0}" is not expanded.
    scan = open + args[index].size();
  }
}

template <typename Value>
std::size_t FormatHex(char16_t* out, Value value, unsigned flags) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  const bool upper = flags & kHexUpperAffixes;
  std::size_t n = 0;
  if (flags & kHexPrefix) {
    out[n++] = u'0';
    out[n++] = upper ? u'X' : u'x';
  } else if (flags & kHexSuffix) {
    out[n++] = u'0';
  }
  // Starts at the top digit and keeps leading zeros, so the width follows from the type: a 16-bit
  // 0x1F gives "001F".
  for (int shift = static_cast<int>(sizeof(Value) * 8) - 4; shift >= 0; shift -= 4) {
    out[n++] = kDigits[(value >> shift) & 0xF];
  }
  if (flags & kHexSuffix) out[n++] = upper ? u'H' : u'h';
  // The terminator is not part of the returned length, but the buffer needs room for it.
  if (flags & kHexTerminate) out[n] = 0;
  return n;
}

void AppendUtf8(std::string& out, std::uint32_t codePoint, int bytes) {
  static constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  char buffer[4];
  // Fills from the back, six bits a byte; what is left goes into the lead byte. U+20AC in three
  // bytes gives AC, then 82, then E2.
  for (int i = bytes - 1; i > 0; --i) {
    buffer[i] = static_cast<char>(0x80 | (codePoint & 0x3F));
    codePoint >>= 6;
  }
  buffer[0] = static_cast<char>(kLead[bytes] | codePoint);
  out.append(buffer, static_cast<std::size_t>(bytes));
}

}  // namespace

bool ConvertUtf16ToUtf8(std::string& out, const char16_t* text, std::size_t limit) {
  out.clear();
  if (text == nullptr) return true;
  for (std::size_t i = 0; i < limit && text[i] != 0; ++i) {
    const std::uint32_t unit = text[i];
    if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
      AppendUtf8(out, unit, 2);
    } else if ((unit & 0xFC00) == 0xD800 && i + 1 < limit && (text[i + 1] & 0xFC00) == 0xDC00) {
      // Joins ten bits from each half: D83D DE00 gives 0xF600 + 0x10000, that is U+1F600. Looking
      // one unit ahead is within bounds, because the current unit is not the terminator.
      AppendUtf8(out, (((unit & 0x3FF) << 10) | (text[i + 1] & 0x3FFu)) + 0x10000, 4);
      ++i;
    } else {
      // Surrogates without a partner also come here and are written as three bytes, D800 as ED A0
      // 80.
      AppendUtf8(out, unit, 3);
    }
  }
  return true;
}

bool ConvertUtf8ToUtf16(String& out, const char* text, std::size_t limit) {
  out.clear();
  if (text == nullptr) return true;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  bool clean = true;
  std::size_t i = 0;
  while (i < limit && bytes[i] != 0) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    const std::size_t length = lead >= 0xF0   ? (lead < 0xF8 ? 4 : 0)
                               : lead >= 0xE0 ? 3
                               : lead >= 0xC0 ? 2
                                              : 0;
    // Checks first that all bytes are there, so the continuation test never reads past the limit
    // or the terminator.
    bool whole = length != 0 && Available(bytes, i, limit, length) == length;
    for (std::size_t k = 1; whole && k < length; ++k) whole = IsContinuation(bytes[i + k]);
    if (!whole) {
      out.push_back(kReplacement);
      clean = false;
      // Skips one byte only, so decoding can pick up again at the next lead byte; each stray byte
      // yields its own replacement character.
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for two, three or
    // four bytes.
    std::uint32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (bytes[i + k] & 0x3F);
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // A value that would fit a shorter sequence is still written out; only the result turns false.
    if (value < kSmallest[length]) clean = false;
    if (value <= 0xFFFF) {
      out.push_back(static_cast<char16_t>(value));
    } else if (value <= 0x10FFFF) {
      // Surrogate pairs hold the value less 0x10000 in two halves of ten bits: 0x1F600 leaves
      // 0xF600, which gives D83D and DE00.
      value -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 | (value >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (value & 0x3FF)));
    } else {
      // Four bytes can encode up to 0x1FFFFF; a value above 0x10FFFF becomes one replacement for
      // the whole sequence.
      out.push_back(kReplacement);
      clean = false;
    }
    i += length;
  }
  return clean;
}

std::string Utf16ToUtf8String(const char16_t* text) {
  std::string out;
  ConvertUtf16ToUtf8(out, text);
  return out;
}

String StringFromUtf8(const char* text) {
  String out;
  ConvertUtf8ToUtf16(out, text);
  return out;
}

std::unique_ptr<char16_t[]> WidenAsciiCopy(const char* text) {
  if (text == nullptr) return nullptr;
  const std::size_t length = std::char_traits<char>::length(text);
  // make_unique zeroes the array, so the extra unit is already the terminator.
  auto copy = std::make_unique<char16_t[]>(length + 1);
  // Going through unsigned char prevents sign extension: the byte E9 becomes 0x00E9, not 0xFFE9.
  for (std::size_t i = 0; i < length; ++i) copy[i] = static_cast<unsigned char>(text[i]);
  return copy;
}

std::unique_ptr<char[]> NarrowAsciiCopy(const char16_t* text) {
  if (text == nullptr) return nullptr;
  const std::size_t length = std::char_traits<char16_t>::length(text);
  auto copy = std::make_unique<char[]>(length + 1);
  for (std::size_t i = 0; i < length; ++i) copy[i] = static_cast<char>(text[i] & 0xFF);
  return copy;
}

bool ToUpperU16(String& text) {
  icu::UnicodeString unicode(text.data(), static_cast<std::int32_t>(text.size()));
  // Follows the default locale and may change the length, "ß" becoming "SS", which is why the text
  // is reassigned with the new length.
  unicode.toUpper();
  if (unicode.isBogus()) return false;
  text.assign(unicode.getBuffer(), static_cast<std::size_t>(unicode.length()));
  return true;
}

String UpperCased(String text) {
  // The result is ignored on purpose of the signature: if the conversion fails, the text comes
  // back unchanged.
  ToUpperU16(text);
  return text;
}

std::string TrimWhitespace(const std::string& text) {
  auto isSpace = [](char c) {
    // std::isspace is undefined for negative values other than EOF, hence the cast. Bytes from
    // 0x80 up are never trimmed, so UTF-8 sequences stay whole.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && std::isspace(byte);
  };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::size_t FormatHex8(char16_t* out, std::uint8_t value, unsigned flags) {
  return FormatHex(out, value, flags);
}
std::size_t FormatHex16(char16_t* out, std::uint16_t value, unsigned flags) {
  return FormatHex(out, value, flags);
}
std::size_t FormatHex32(char16_t* out, std::uint32_t value, unsigned flags) {
  return FormatHex(out, value, flags);
}

bool ParseUnsigned(std::uint64_t& out, StringView text, unsigned radix) {
  if (text.empty()) return false;
  const bool prefixes = radix == 10;
  unsigned base = radix;
  if (prefixes) {
    // The final 'h' has to be known before the first digit is read: in "1Fh" the F is valid only
    // in base 16.
    const std::size_t last = text.find_last_not_of(u' ');
    if (last != StringView::npos && (text[last] == u'h' || text[last] == u'H')) base = 16;
  }

  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  std::uint64_t value = 0;
  bool digits = false;  // any digit read
  bool sawX = false;    // a "0x" switched to base 16
  bool digitsAfterX = false;
  bool closed = false;  // a blank or 'h' ended the number: only blanks may follow
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u' ') {
      // Blanks may trail the number but not split it: "12 " is 12, "1 2" fails.
      closed = true;
      continue;
    }
    if (closed || c <= u'/') return false;
    // An x counts only behind zeros, so "0x1F" is 31 while "1x2" and "x1F" fail.
    if (prefixes && (c == u'x' || c == u'X') && !sawX && digits && value == 0) {
      sawX = true;
      base = 16;
      continue;
    }
    if (prefixes && (c == u'h' || c == u'H')) {
      // The two notations exclude each other: "0x1Fh" is refused.
      if (sawX) return false;
      closed = true;
      continue;
    }
    unsigned digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'A' && c <= u'Z') {
      digit = c - u'A' + 10;
    } else if (c >= u'a' && c <= u'z') {
      digit = c - u'a' + 10;
    } else {
      return false;
    }
    if (digit >= base) return false;
    // Checked before the multiplication, so 16 F digits in base 16 still fit and a 17th is
    // refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / base) return false;
    value = value * base + digit;
    digits = true;
    digitsAfterX = sawX;
  }
  // Catches texts without digits, such as blanks or a lone "h", and a bare "0x". `out` is written
  // only after this test.
  if (!digits || (sawX && !digitsAfterX)) return false;
  out = value;
  return true;
}

// Reports no errors: text without a number gives 0, and a value out of range is clamped to the
// nearest 64-bit limit.
void ParseInt64(const char* text, std::int64_t& out) { out = std::strtoll(text, nullptr, 10); }

void ParseUInt32(const String& text, std::uint32_t& out) {
  const auto narrow = NarrowAsciiCopy(text.c_str());
  // Parsed with 64 bits and then cut to the low 32: "4294967297" gives 1.
  out = static_cast<std::uint32_t>(std::strtoull(narrow.get(), nullptr, 10));
}

std::string SubstituteArgs(const std::string& pattern, const std::vector<std::string>& args) {
  return Substitute(pattern, args);
}

String SubstituteArgs(const String& pattern, const std::vector<String>& args) {
  return Substitute(pattern, args);
}

String SubstituteArgs(const char16_t* pattern, const String& arg) {
  return Substitute(String(pattern ? pattern : u""), std::vector<String>{arg});
}

String SubstituteArgs(const char16_t* pattern, const char* utf8Arg) {
  String arg;
  ConvertUtf8ToUtf16(arg, utf8Arg);
  return SubstituteArgs(pattern, arg);
}

bool WildcardMatch(StringView text, StringView pattern, char16_t anyRun, char16_t anyOne) {
  if (pattern.empty()) return true;
  constexpr std::size_t kNone = StringView::npos;
  std::size_t t = 0;
  std::size_t p = 0;
  std::size_t star = kNone;     // pattern position of the last any-run character
  std::size_t restart = kNone;  // text position that any-run absorbed up to
  for (;;) {
    if (p == pattern.size()) {
      // A final any-run takes whatever text is left, so there is no need to walk to its end.
      if (pattern.back() == anyRun || t == text.size()) return true;
    } else if (pattern[p] == anyRun) {
      // Only the latest any-run is remembered, as giving an earlier one more text could not open a
      // new match. It starts out absorbing nothing.
      star = p++;
      restart = t;
      continue;
    } else if (t < text.size() && (pattern[p] == anyOne || pattern[p] == text[t])) {
      ++p;
      ++t;
      continue;
    }
    // Mismatch, exhausted text or leftover text: let the any-run take one more character.
    if (star == kNone || restart >= text.size()) return false;
    // `restart` grows with each retry, so the loop ends. For "abcbd" against "*bd" with '*' as
    // any-run, the run takes "a", then "ab", then "abc", after which "bd" fits.
    t = ++restart;
    p = star + 1;
  }
}

}  // namespace Common
