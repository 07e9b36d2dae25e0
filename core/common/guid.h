// The 16-byte GUID value: a 32-bit field, two 16-bit fields and eight single bytes.
#pragma once

#include <cstdint>

namespace Common {

// Byte order of the multi-byte fields in memory.
struct LittleEndian {};

// Fields in memory order; the multi-byte fields are stored in `ByteOrder`.
template <typename ByteOrder>
struct GuidTemplate {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];

  friend bool operator==(const GuidTemplate&, const GuidTemplate&) = default;
};

using Guid = GuidTemplate<LittleEndian>;

static_assert(sizeof(Guid) == 16, "a GUID is 16 bytes without padding");

}  // namespace Common
