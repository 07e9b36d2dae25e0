// Little-endian loads and stores of unsigned words in packed byte layouts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Common {

template <typename Word>
inline void StoreLittleEndian(std::uint8_t* bytes, Word value) noexcept {
  for (std::size_t i = 0; i < sizeof(Word); ++i) {
    bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

template <typename Word>
inline Word LoadLittleEndian(const std::uint8_t* bytes) noexcept {
  Word value = 0;
  for (std::size_t i = 0; i < sizeof(Word); ++i) value |= static_cast<Word>(bytes[i]) << (8 * i);
  return value;
}

}  // namespace Common
