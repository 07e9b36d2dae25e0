// Text helpers: UTF-8/UTF-16 conversion, ASCII copies, case, trimming, hexadecimal
// formatting, number parsing, "{N}" substitution and wildcard matching.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/common/string.h"

namespace Common {

// A limit that means "up to the first zero unit".
inline constexpr std::size_t kUpToZero = static_cast<std::size_t>(-1);

// Units below 0x80 take one byte, below 0x800 two; a well-formed surrogate pair takes
// four; every other unit, lone surrogates included, takes three. Always true.
bool ConvertUtf16ToUtf8(std::string& out, const char16_t* text, std::size_t limit = kUpToZero);

// False when any byte sequence was replaced by U+FFFD or was overlong; overlong values
// are stored all the same.
bool ConvertUtf8ToUtf16(String& out, const char* text, std::size_t limit = kUpToZero);

// Null gives the empty text.
std::string Utf16ToUtf8String(const char16_t* text);
String StringFromUtf8(const char* text);

// Byte-for-unit copies, zero-terminated; null gives null.
std::unique_ptr<char16_t[]> WidenAsciiCopy(const char* text);
std::unique_ptr<char[]> NarrowAsciiCopy(const char16_t* text);

// Upper-cases in the default locale; false, and the text unchanged, when ICU fails.
bool ToUpperU16(String& text);
// The upper-cased copy of `text`; the text itself when ICU fails.
String UpperCased(String text);

// Without leading and trailing C-library white space; bytes 0x80 to 0xFF never count.
std::string TrimWhitespace(const std::string& text);

// Flags of FormatHex8/16/32. The digits are always upper case and complete.
enum HexFormatFlag : unsigned {
  kHexTerminate = 0x04,     // a zero unit after the text
  kHexUpperAffixes = 0x10,  // "0X" and "H"
  kHexPrefix = 0x20,        // "0x" before the digits
  kHexSuffix = 0x40,        // "0" before and "h" after the digits (with kHexPrefix: "0x..h")
};

// The longest form: prefix, eight digits, suffix and the zero unit.
inline constexpr std::size_t kHexBufferSize = 12;

// Write `value` into `out` and return the number of units written before any zero unit.
std::size_t FormatHex8(char16_t* out, std::uint8_t value, unsigned flags);
std::size_t FormatHex16(char16_t* out, std::uint16_t value, unsigned flags);
std::size_t FormatHex32(char16_t* out, std::uint32_t value, unsigned flags);

// Reads an unsigned number. With radix 10 a "0x" prefix or an "h" suffix selects base 16;
// blanks may surround the number. Fails on overflow, bad digits and a missing number.
bool ParseUnsigned(std::uint64_t& out, StringView text, unsigned radix);

// The C library's conversions in base 10, without error report.
void ParseInt64(const char* text, std::int64_t& out);
void ParseUInt32(const String& text, std::uint32_t& out);

// Replaces "{N}" by argument N; see the .cpp for the exact scan.
std::string SubstituteArgs(const std::string& pattern, const std::vector<std::string>& args);
String SubstituteArgs(const String& pattern, const std::vector<String>& args);
// One-argument forms for templates as they come from GetLocalizedText (null is empty).
String SubstituteArgs(const char16_t* pattern, const String& arg);
String SubstituteArgs(const char16_t* pattern, const char* utf8Arg);

// Matches `text` against `pattern` with an any-run and an any-one character.
bool WildcardMatch(StringView text, StringView pattern, char16_t anyRun, char16_t anyOne);

}  // namespace Common
