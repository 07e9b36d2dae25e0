// Four-part version numbers: formatting, strict parsing and comparison.
#include "core/common/version.h"

#include <cstdio>
#include <optional>

namespace Common {
namespace {

std::optional<std::array<std::uint32_t, 4>> ParseVersion(StringView text) {
  std::array<std::uint32_t, 4> numbers{};
  std::size_t part = 0;
  std::size_t at = 0;
  while (true) {
    if (part == numbers.size() || at == text.size()) return std::nullopt;
    std::uint64_t value = 0;
    const std::size_t start = at;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
      value = value * 10 + static_cast<std::uint64_t>(text[at] - u'0');
      if (value > UINT32_MAX) return std::nullopt;
    }
    if (at == start) return std::nullopt;
    numbers[part++] = static_cast<std::uint32_t>(value);
    if (at == text.size()) return numbers;
    if (text[at++] != u'.') return std::nullopt;
  }
}

}  // namespace

Version::Version(std::uint32_t first, std::uint32_t second, std::uint32_t third,
                 std::uint32_t fourth)
    : numbers_{first, second, third, fourth} {
  char buffer[4 * 11];
  const int length =
      std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", first, second, third, fourth);
  text_.assign(buffer, static_cast<std::size_t>(length));
}

Version::Version(StringView text)
    : numbers_(ParseVersion(text).value_or(std::array<std::uint32_t, 4>{})) {
  text_.reserve(text.size());
  for (const char16_t unit : text) text_.push_back(static_cast<char>(unit & 0xFF));
}

int Version::Compare(const Version& other) const noexcept {
  for (std::size_t i = 0; i < numbers_.size(); ++i) {
    if (numbers_[i] != other.numbers_[i]) return numbers_[i] < other.numbers_[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace Common
