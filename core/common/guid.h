// GUIDs: the 16-byte value, its text form in both directions and new random GUIDs.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>

namespace Common {

// Byte orders of the multi-byte fields of a GUID in memory.
struct LittleEndian {
  static constexpr std::endian kOrder = std::endian::little;
};

// A GUID laid out as three fields and eight single bytes; the fields are kept in
// `ByteOrder`, which must be the host's, so that the value is its plain 16 bytes.
template <typename ByteOrder>
struct GuidTemplate {
  static_assert(ByteOrder::kOrder == std::endian::native,
                "the fields are read and written in the host's byte order");

  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  friend bool operator==(const GuidTemplate&, const GuidTemplate&) = default;
};

using Guid = GuidTemplate<LittleEndian>;
static_assert(sizeof(Guid) == 16, "a GUID is its 16 bytes");

// Length of the text form "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
inline constexpr std::size_t kGuidTextLength = 36;

// A new random GUID of version 4 and variant 10 (RFC 4122). Only kind 0 exists; any other
// kind is reported as an assertion and answers false.
bool GenerateGuid(Guid& guid, int kind = 0);

// The text form: upper-case hexadecimal, no braces.
std::string GuidToString(const Guid& guid);

// Reads the text form (either case). False, and `guid` unchanged, unless all eleven
// groups were read; a null text is also reported as an assertion.
bool StringToGuid(Guid& guid, const char* text);

}  // namespace Common
