// The byte order of name texts, made cheap for the sorted containers.
#pragma once

#include <cstdint>

namespace Mek::Detail {

// strcmp's order (unsigned bytes, a prefix first) without a library call: names are short
// and compared on every insertion and lookup of traits and properties.
inline int CompareNameTexts(const char* left, const char* right) noexcept {
  while (*left != '\0' && *left == *right) {
    ++left;
    ++right;
  }
  return static_cast<int>(static_cast<unsigned char>(*left)) -
         static_cast<int>(static_cast<unsigned char>(*right));
}

// A name text with its first eight bytes as a big-endian number, NUL-padded: the numbers
// order as the texts do, so most comparisons of two keys are one comparison of numbers,
// made without reaching the text.
struct NameKey {
  std::uint64_t prefix;
  const char* text;

  explicit NameKey(const char* name) noexcept : prefix(0), text(name) {
    int length = 0;
    while (length < 8 && name[length] != '\0') {
      prefix = prefix << 8 | static_cast<unsigned char>(name[length]);
      ++length;
    }
    if (length > 0 && length < 8) prefix <<= 8 * (8 - length);
  }
};

inline int CompareNameKeys(const NameKey& left, const NameKey& right) noexcept {
  if (left.prefix != right.prefix) return left.prefix < right.prefix ? -1 : 1;
  // Equal prefixes that end in NUL are names that ended within them.
  if ((left.prefix & 0xFF) == 0) return 0;
  return CompareNameTexts(left.text + 8, right.text + 8);
}

}  // namespace Mek::Detail
