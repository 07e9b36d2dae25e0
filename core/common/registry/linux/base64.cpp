// Base64 over UTF-16 text: the encoder and the strict decoder with its table of the ASCII codes.
#define COMMON_SOURCE_NAME "core/common/registry/linux/reg_linux"
#define COMMON_SOURCE_TAG_BASE 0xBE64A52D7E1C0000ULL

#include "core/common/registry/linux/base64.h"

#include <array>

#include "core/common/assert.h"

namespace Common::Registry::Detail {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// What the decoder makes of each ASCII code: a digit's value, or one of these.
constexpr std::int8_t kInvalid = -1;
constexpr std::int8_t kWhite = -2;
constexpr std::int8_t kPad = -3;

constexpr std::array<std::int8_t, 128> MakeDecodeTable() {
  std::array<std::int8_t, 128> table{};
  for (auto& entry : table) entry = kInvalid;
  for (int i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  table['\t'] = table['\n'] = table['\r'] = table[' '] = kWhite;
  table['='] = kPad;
  return table;
}

constexpr auto kDecodeTable = MakeDecodeTable();

std::int8_t Classify(char16_t unit) { return unit < 128 ? kDecodeTable[unit] : kInvalid; }

}  // namespace

String EncodeBase64(const std::vector<std::uint8_t>& bytes) {
  String text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    const std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16 |
                                (left > 1 ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0) |
                                (left > 2 ? bytes[i + 2] : 0);
    text.push_back(static_cast<char16_t>(kAlphabet[group >> 18]));
    text.push_back(static_cast<char16_t>(kAlphabet[(group >> 12) & 0x3F]));
    text.push_back(left > 1 ? static_cast<char16_t>(kAlphabet[(group >> 6) & 0x3F]) : u'=');
    text.push_back(left > 2 ? static_cast<char16_t>(kAlphabet[group & 0x3F]) : u'=');
  }
  return text;
}

bool DecodeBase64(StringView text, std::vector<std::uint8_t>& bytes) {
  // Room for every digit; the decoded length is known only at the end.
  bytes.assign((3 * text.size() + 6) / 4, 0);
  std::size_t size = 0;
  std::uint32_t group = 0;
  int digits = 0;
  int padsLeft = 0;
  bool padded = false;
  for (const char16_t unit : text) {
    const std::int8_t kind = Classify(unit);
    if (kind == kWhite) continue;
    if (kind == kInvalid) return false;
    if (padded && padsLeft == 0) return false;
    if (kind == kPad) {
      if (!padded) {
        // "==" after two digits of a group, "=" after three.
        if (digits < 2) return false;
        padded = true;
        padsLeft = 4 - digits;
      }
      --padsLeft;
      continue;
    }
    if (padded) return false;
    group = group << 6 | static_cast<std::uint32_t>(kind);
    if (++digits == 4) {
      bytes[size++] = static_cast<std::uint8_t>(group >> 16);
      bytes[size++] = static_cast<std::uint8_t>(group >> 8);
      bytes[size++] = static_cast<std::uint8_t>(group);
      group = 0;
      digits = 0;
    }
  }
  if (padded) {
    if (padsLeft != 0) return false;
    bytes[size++] = static_cast<std::uint8_t>(group >> (digits == 2 ? 4 : 10));
    if (digits == 3) bytes[size++] = static_cast<std::uint8_t>(group >> 2);
  } else if (digits != 0) {
    return false;
  }
  if (size > bytes.size()) AssertFailed("realSize <= val.size()", COMMON_SOURCE_NAME, __LINE__);
  bytes.resize(size);
  return true;
}

}  // namespace Common::Registry::Detail
