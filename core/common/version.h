// Four-part version numbers as the update records and the plug-in itself write them.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>

#include "core/common/string.h"

namespace Common {

// A version "a.b.c.d": the text it was made from and its four numbers, which alone take
// part in comparisons.
class Version {
 public:
  // Empty text, all numbers 0.
  Version() = default;
  // The text is "%u.%u.%u.%u" of the numbers.
  Version(std::uint32_t first, std::uint32_t second, std::uint32_t third, std::uint32_t fourth);
  // One to four parts of decimal digits separated by '.', each at most 4294967295; missing
  // parts are 0. Any other text (a sign, an empty part, a fifth part, trailing characters)
  // is no version and gives four zeros. The text is kept with each unit cut to its low
  // byte.
  explicit Version(StringView text);

  const std::string& GetText() const noexcept { return text_; }
  const std::array<std::uint32_t, 4>& GetNumbers() const noexcept { return numbers_; }

  // -1, 0 or 1 as this version orders before, with or after `other`, part by part.
  int Compare(const Version& other) const noexcept;

  friend bool operator==(const Version& a, const Version& b) noexcept {
    return a.numbers_ == b.numbers_;
  }
  friend std::strong_ordering operator<=>(const Version& a, const Version& b) noexcept {
    return a.numbers_ <=> b.numbers_;
  }

 private:
  std::string text_;
  std::array<std::uint32_t, 4> numbers_{};
};

}  // namespace Common
