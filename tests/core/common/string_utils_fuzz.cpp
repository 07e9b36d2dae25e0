// Fuzzes the UTF-8/UTF-16 conversions: decoding what was encoded gives the units back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/common/string_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Bytes as UTF-8: decode, encode, decode again: the two decodings agree up to the first
  // zero unit (an overlong C0 80 decodes to one, and encoding stops there).
  Common::String first;
  Common::ConvertUtf8ToUtf16(first, reinterpret_cast<const char*>(data), size);
  first.resize(Common::String(first.c_str()).size());
  std::string encoded;
  Common::ConvertUtf16ToUtf8(encoded, first.c_str(), first.size());
  Common::String second;
  Common::ConvertUtf8ToUtf16(second, encoded.c_str(), encoded.size());
  if (second != first) std::abort();

  // Bytes as UTF-16 units (up to the first zero unit): encoding then decoding is exact.
  Common::String units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  units.resize(Common::String(units.c_str()).size());
  std::string bytes;
  Common::ConvertUtf16ToUtf8(bytes, units.c_str(), units.size());
  Common::String back;
  Common::ConvertUtf8ToUtf16(back, bytes.c_str(), bytes.size());
  if (back != units) std::abort();
  return 0;
}
