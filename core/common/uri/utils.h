// Percent-decoding of URL text.
#pragma once

#include <cstdint>
#include <string>

namespace Common {

inline constexpr std::uint32_t kBadHexDigitError = 0x260005;
inline constexpr std::uint32_t kBadPercentEscapeError = 0x260006;

// '0'-'9', 'a'-'f', 'A'-'F' as 0 to 15; throws Common::Error 0x260005 (field "symbol")
// for any other byte.
int StringToHexDigit(char symbol);

// Replaces each "%XY" that has two bytes after the '%' by the byte 0xXY; throws
// Common::Error 0x260006 (field "string", cause 0x260005) on a bad digit.
std::string DecodeSymbols(const std::string& text);

}  // namespace Common
