// Tests of the text helpers, byte for byte.
#include "core/common/string_utils.h"

#include <gtest/gtest.h>

namespace Common {
namespace {

// Runs the text helpers over tables of input and expected output, with single checks for null,
// limits and trimming. The conversions are judged by two things at once, the returned flag and the
// exact units stored, because malformed input still produces output. Output variables often start
// with old contents or filler, so a helper that appends or writes too far shows up. No test leaves
// state behind for another, so their order is free.
struct Utf8Case {
  std::string bytes;
  String units;
  // Expected return value. It is false for malformed or overlong input even when the units match a
  // plausible text: C0 AF still yields 0x2F, yet reports false. Encoded surrogate values count as
  // clean.
  bool clean;
};

TEST(StringUtilsTest, ConvertUtf8ToUtf16) {
  // Some literals are split in two because a hex escape takes in every hex digit that follows:
  // "\x80a" would be one escape, not a byte and a letter. F4 90 80 80 decodes to 0x110000, one
  // past the last code point, and gives one replacement for the whole sequence, while the bytes of
  // a cut sequence are replaced one by one.
  const Utf8Case cases[] = {
      {"abc", u"abc", true},
      {"\xC3\xA9", u"\u00E9", true},
      {"\xC0\xAF", u"\u002F", false},             // overlong, stored all the same
      {"\xE0\x80", u"\uFFFD\uFFFD", false},       // cut sequence: each byte replaced
      {"\xF4\x90\x80\x80", u"\uFFFD", false},     // above U+10FFFF: one replacement
      {"\xF0\x9F\x98\x80", u"\U0001F600", true},  // surrogate pair
      {"\xF0\x8F\xBF\xBF", u"\uFFFF", false},     // overlong four-byte form
      {"\xE0\x9F\xBF", u"\u07FF", false},         // overlong three-byte form
      {"\xED\xA0\x80", String(1, 0xD800), true},  // surrogate values stored as they are
      {"\x80"
       "a",
       u"\uFFFDa", false},  // continuation where a lead belongs
      {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {"\xC3"
       "a",
       u"\uFFFDa", false},  // wrong continuation byte
      {"\xC0\x80"
       "a",
       String(1, 0) + u"a", false},  // overlong zero is stored as U+0000
  };
  for (const auto& c : cases) {
    String out = u"old";
    EXPECT_EQ(ConvertUtf8ToUtf16(out, c.bytes.c_str()), c.clean) << c.bytes;
    // The comparison covers the whole length, not just the part before a zero. C0 80 followed by
    // "a" must give two units, so a decoded zero does not end the conversion; a zero byte in the
    // input does.
    EXPECT_EQ(out, c.units) << c.bytes;
  }
}

// The limit counts bytes of input, not characters. A limit inside a sequence makes it malformed,
// while ending at a limit between characters or at a zero byte is clean.
TEST(StringUtilsTest, ConvertUtf8ToUtf16StopsAtLimitAndZero) {
  String out;
  EXPECT_FALSE(ConvertUtf8ToUtf16(out, "\xC3\xA9", 1));  // the sequence is cut by the limit
  EXPECT_EQ(out, u"\uFFFD");
  // The limit of 5 covers both halves of the literal, but the zero byte at index 2 ends the text
  // first.
  EXPECT_TRUE(ConvertUtf8ToUtf16(out, "ab\0cd", 5));
  EXPECT_EQ(out, u"ab");
  EXPECT_TRUE(ConvertUtf8ToUtf16(out, "abcd", 2));
  EXPECT_EQ(out, u"ab");
}

// Lone surrogates are encoded like other three-byte values and the call still returns true, which
// mirrors the decoder: 0xD800 becomes ED A0 80, and decoding that gives 0xD800 back.
TEST(StringUtilsTest, ConvertUtf16ToUtf8) {
  const struct {
    String units;
    std::string bytes;
  } cases[] = {
      {u"a\u00E9\u20AC", "a\xC3\xA9\xE2\x82\xAC"},
      {String(1, 0xD800), "\xED\xA0\x80"},
      {String(1, 0xDC00) + u"x", "\xED\xB0\x80x"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    std::string out = "old";
    EXPECT_TRUE(ConvertUtf16ToUtf8(out, c.units.c_str()));
    EXPECT_EQ(out, c.bytes);
  }
  std::string out;
  const char16_t pair[] = {0xD83D, 0xDE00, 0};
  ConvertUtf16ToUtf8(out, pair, 1);  // the low half lies beyond the limit
  // With one unit in view, 0xD83D is encoded alone: ED, then A0 from its middle six bits 0x20,
  // then BD from its low six bits 0x3D.
  EXPECT_EQ(out, "\xED\xA0\xBD");
}

// Null input has two outcomes: the helpers that return a string give an empty one, those that
// return an owned buffer give null.
TEST(StringUtilsTest, NullAndAsciiCopies) {
  EXPECT_EQ(Utf16ToUtf8String(nullptr), "");
  EXPECT_EQ(StringFromUtf8(nullptr), u"");
  EXPECT_EQ(StringFromUtf8("\xC3\xA9"), u"\u00E9");
  EXPECT_EQ(WidenAsciiCopy(nullptr), nullptr);
  EXPECT_EQ(NarrowAsciiCopy(nullptr), nullptr);
  // Widening must treat the byte as unsigned; sign extension would turn E9 into 0xFFE9. The buffer
  // lives until the end of the full expression, long enough for the String to copy it.
  EXPECT_EQ(String(WidenAsciiCopy("a\xE9").get()), u"a\u00E9");
  // Narrowing keeps the low byte of a unit, so 0x01E9 becomes E9.
  EXPECT_STREQ(NarrowAsciiCopy(u"a\u01E9").get(), "a\xE9");
}

// The text grows in place from 11 to 12 units because the sharp s becomes "SS"; a mapping of unit
// to unit could not pass.
TEST(StringUtilsTest, ToUpper) {
  String text = u"stra\u00DFe caf\u00E9";
  EXPECT_TRUE(ToUpperU16(text));
  EXPECT_EQ(text, u"STRASSE CAF\u00C9");
}

TEST(StringUtilsTest, TrimWhitespace) {
  EXPECT_EQ(TrimWhitespace("\t a b \r\n"), "a b");
  EXPECT_EQ(TrimWhitespace("   "), "");
  EXPECT_EQ(TrimWhitespace(""), "");
  // A no-break space is kept. Its second byte, A0, must not be taken for a blank, or the cut would
  // leave half a sequence.
  EXPECT_EQ(TrimWhitespace("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");
}

// The digit count follows the width, leading zeros included: 8 bits give two digits, 32 give
// eight. Digits are upper case whatever the flags, and kHexUpperAffixes changes just the x or h.
// In both rows with a suffix alone, the first digit is a letter and a zero is put before it, as in
// 0ABH.
TEST(StringUtilsTest, FormatHex) {
  const struct {
    int width;
    std::uint32_t value;
    unsigned flags;
    String text;
  } cases[] = {
      {32, 0x1A2B, kHexPrefix | kHexTerminate, u"0x00001A2B"},
      {8, 0xAB, kHexSuffix | kHexUpperAffixes, u"0ABH"},
      {8, 0x0F, 0, u"0F"},
      {16, 0xBEEF, kHexPrefix | kHexUpperAffixes, u"0XBEEF"},
      {16, 0x12, kHexPrefix | kHexSuffix, u"0x0012h"},
      {32, 0xFFFFFFFF, kHexSuffix, u"0FFFFFFFFh"},
  };
  for (const auto& c : cases) {
    char16_t buffer[kHexBufferSize];
    // The filler shows whether a terminator was written. The returned length excludes it, so
    // buffer[n] must be zero with kHexTerminate and still '#' without. The longest texts here have
    // 10 units, so the buffer needs at least 11.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    const std::size_t n =
        c.width == 8    ? FormatHex8(buffer, static_cast<std::uint8_t>(c.value), c.flags)
        : c.width == 16 ? FormatHex16(buffer, static_cast<std::uint16_t>(c.value), c.flags)
                        : FormatHex32(buffer, c.value, c.flags);
    EXPECT_EQ(String(buffer, n), c.text);
    EXPECT_EQ(buffer[n], (c.flags & kHexTerminate) ? u'\0' : u'#');
  }
}

// Radix 10 also accepts hexadecimal marked by a prefix or a suffix, but not by both. Under radix
// 16 the same marks are refused, since x and h are no digits there. The largest 64-bit value
// passes and the next one fails instead of wrapping.
TEST(StringUtilsTest, ParseUnsigned) {
  const struct {
    String text;
    unsigned radix;
    bool ok;
    std::uint64_t value;
  } cases[] = {
      {u" 42 ", 10, true, 42},  {u"1Fh", 10, true, 31},
      {u"1fH  ", 10, true, 31}, {u"0x1F", 10, true, 31},
      {u"00X1f", 10, true, 31}, {u"18446744073709551615", 10, true, UINT64_MAX},
      {u"ff", 16, true, 255},   {u"z", 36, true, 35},
      {u"4 2", 10, false, 0},   {u"x1", 10, false, 0},
      {u"0x", 10, false, 0},    {u"1x2", 10, false, 0},
      {u"0x1Fh", 10, false, 0}, {u"18446744073709551616", 10, false, 0},
      {u"", 10, false, 0},      {u"   ", 10, false, 0},
      {u"-1", 10, false, 0},    {u"1h2", 10, false, 0},
      {u"0x1F", 16, false, 0},  {u"1Fh", 16, false, 0},
      {u"12a", 10, false, 0},
  };
  for (const auto& c : cases) {
    // The preset is compared with nothing when parsing fails, so the test leaves open what a
    // failed call stores.
    std::uint64_t value = 12345;
    EXPECT_EQ(ParseUnsigned(value, c.text, c.radix), c.ok) << Utf16ToUtf8String(c.text.c_str());
    if (c.ok) {
      EXPECT_EQ(value, c.value) << Utf16ToUtf8String(c.text.c_str());
    }
  }
}

TEST(StringUtilsTest, CLibraryParsers) {
  std::int64_t signedValue = 0;
  ParseInt64("-9000000000", signedValue);
  EXPECT_EQ(signedValue, -9000000000LL);
  std::uint32_t value = 0;
  // 4294967297 is 2^32 + 1, which leaves 1.
  ParseUInt32(u"4294967297", value);  // reduced to its low 32 bits
  EXPECT_EQ(value, 1u);
}

// Substitution is a single pass over the pattern: inserted text is not scanned again, and a
// placeholder that is malformed or has no argument stays as written. The long run of nines fits no
// integer type, so an index that wrapped round could wrongly pick an argument.
TEST(StringUtilsTest, SubstituteArgs) {
  const struct {
    std::string pattern;
    std::vector<std::string> args;
    std::string result;
  } cases[] = {
      {"{1} and {0}", {"a", "b"}, "b and a"},
      {"{0}{2}{1}", {"a", "b"}, "a{2}{1}"},
      {"{x}", {"a"}, "{x}"},
      {"{0", {"a"}, "{0"},
      {"{0}", {}, "{0}"},
      {"{{0}", {"a"}, "{a"},
      {"{0}{1}", {"{1}", "b"}, "{1}b"},  // braces inside arguments stay
      {"{0a}{0}", {"x"}, "{0a}x"},
      {"{99999999999999999999999}", {"x"}, "{99999999999999999999999}"},
      {"", {"a"}, ""},
  };
  // The narrow and the wide overload must agree, so each row runs through both.
  for (const auto& c : cases) {
    EXPECT_EQ(SubstituteArgs(c.pattern, c.args), c.result) << c.pattern;
    std::vector<String> wide;
    for (const auto& arg : c.args) wide.push_back(StringFromUtf8(arg.c_str()));
    EXPECT_EQ(SubstituteArgs(StringFromUtf8(c.pattern.c_str()), wide),
              StringFromUtf8(c.result.c_str()));
  }
  EXPECT_EQ(SubstituteArgs(u"missing {0}", String(u"PostOffice")), u"missing PostOffice");
  EXPECT_EQ(SubstituteArgs(u"{0}!", "caf\xC3\xA9"), u"caf\u00E9!");
  // The cast gives the null pointer a character type, which overload resolution needs.
  EXPECT_EQ(SubstituteArgs(static_cast<const char16_t*>(nullptr), "x"), u"");
}

// An empty pattern matches any text, unlike a pattern of plain characters. Matching "xaab" with
// "%a_" needs a second try: stopping at the first a leaves b unmatched, so the % has to stretch
// over "xa".
TEST(StringUtilsTest, WildcardMatch) {
  const struct {
    String text;
    String pattern;
    bool match;
  } cases[] = {
      {u"abc", u"a_c", true},     {u"aba", u"%a", true},   {u"abc", u"%b", false},
      {u"", u"%", true},          {u"", u"", true},        {u"abc", u"", true},
      {u"ab", u"a_c", false},     {u"abc", u"a%", true},   {u"abc", u"%", true},
      {u"abcbd", u"a%b%d", true}, {u"abc", u"abc", true},  {u"abc", u"abd", false},
      {u"", u"_", false},         {u"xaab", u"%a_", true}, {u"abc", u"%c%", true},
      {u"ab", u"abc", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatch(c.text, c.pattern, u'%', u'_'), c.match)
        << Utf16ToUtf8String(c.text.c_str()) << " ~ " << Utf16ToUtf8String(c.pattern.c_str());
  }
}

}  // namespace
}  // namespace Common
