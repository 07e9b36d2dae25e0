// Base64 in the standard alphabet over UTF-16 text, with a strict decoder.
#pragma once

#include <cstdint>
#include <vector>

#include "core/common/string.h"

namespace Common::Registry::Detail {

// Four characters for every three bytes, "=" padding, no line breaks.
String EncodeBase64(const std::vector<std::uint8_t>& bytes);

// Tab, line feed, carriage return and blank are skipped wherever they stand; padding must be
// complete and only white space may follow it. False on anything else, `bytes` then
// unspecified.
bool DecodeBase64(StringView text, std::vector<std::uint8_t>& bytes);

}  // namespace Common::Registry::Detail
