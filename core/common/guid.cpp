// GUIDs: text form, parsing and random version-4 GUIDs.
#define COMMON_SOURCE_NAME "guid"

#include "core/common/guid.h"

#include <cstdio>
#include <cstring>

#include "core/common/assert.h"
#include "core/common/random.h"

namespace Common {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Writes the `digits` low hexadecimal digits of `value`, most significant first.
char* PutHex(char* out, std::uint32_t value, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = kHexDigits[value & 0xF];
    value >>= 4;
  }
  return out + digits;
}

}  // namespace

bool GenerateGuid(Guid& guid, int kind) {
  if (kind != 0) {
    AssertFailed("false", COMMON_SOURCE_NAME, 56);
    return false;
  }
  std::uint8_t bytes[sizeof(Guid)];
  GetRandomBytes(bytes, sizeof bytes, 0);
  Guid generated;
  std::memcpy(&generated, bytes, sizeof generated);
  generated.data4[0] = static_cast<std::uint8_t>((generated.data4[0] & 0x3F) | 0x80);
  generated.data3 = static_cast<std::uint16_t>((generated.data3 & 0x0FFF) | 0x4000);
  guid = generated;
  return true;
}

std::string GuidToString(const Guid& guid) {
  std::string text(kGuidTextLength, '-');
  char* at = PutHex(text.data(), guid.data1, 8);
  at = PutHex(at + 1, guid.data2, 4);
  at = PutHex(at + 1, guid.data3, 4);
  at = PutHex(at + 1, guid.data4[0], 2);
  at = PutHex(at, guid.data4[1], 2) + 1;
  for (std::size_t i = 2; i < guid.data4.size(); ++i) at = PutHex(at, guid.data4[i], 2);
  return text;
}

bool StringToGuid(Guid& guid, const char* text) {
  if (text == nullptr) {
    AssertFailed("t", COMMON_SOURCE_NAME, 88);
    return false;
  }
  // The C library's scan rules are the contract of this form, leniencies included.
  unsigned data1 = 0;
  unsigned short data2 = 0;
  unsigned short data3 = 0;
  unsigned b[8] = {};
  const int read =
      std::sscanf(text, "%08X-%04hX-%04hX-%02X%02X-%02X%02X%02X%02X%02X%02X", &data1, &data2,
                  &data3, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]);
  if (read != 11) return false;
  guid.data1 = data1;
  guid.data2 = data2;
  guid.data3 = data3;
  for (std::size_t i = 0; i < guid.data4.size(); ++i) {
    guid.data4[i] = static_cast<std::uint8_t>(b[i]);
  }
  return true;
}

}  // namespace Common
