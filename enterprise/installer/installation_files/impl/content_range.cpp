// Reading "content-range" header values and checking them against the asked range.
#include "enterprise/installer/installation_files/impl/content_range.h"

#include <limits>

namespace EnterpriseInstaller {
namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A run of decimal digits that fits 64 bits, taken off the front of `text`.
std::optional<std::uint64_t> TakeNumber(std::string_view& text) {
  std::size_t at = 0;
  std::uint64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const auto digit = static_cast<std::uint64_t>(text[at] - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (at == 0) return std::nullopt;
  text.remove_prefix(at);
  return value;
}

bool TakeCharacter(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != prefix[i]) return false;
  }
  return true;
}

std::optional<ContentRange> ParseContentRange(std::string_view value) {
  while (!value.empty() && IsSpace(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsSpace(value.back())) value.remove_suffix(1);
  constexpr std::string_view kUnit = "bytes";
  if (value.size() <= kUnit.size() || !StartsWithIgnoringCase(value, kUnit)) return std::nullopt;
  value.remove_prefix(kUnit.size());
  if (!IsSpace(value.front())) return std::nullopt;
  while (!value.empty() && IsSpace(value.front())) value.remove_prefix(1);

  ContentRange range;
  const std::optional<std::uint64_t> first = TakeNumber(value);
  if (!first || !TakeCharacter(value, '-')) return std::nullopt;
  const std::optional<std::uint64_t> last = TakeNumber(value);
  if (!last || *last < *first || !TakeCharacter(value, '/')) return std::nullopt;
  range.first = *first;
  range.last = *last;
  if (value == "*") return range;
  range.total = TakeNumber(value);
  if (!range.total || !value.empty() || *range.total <= *last) return std::nullopt;
  return range;
}

std::optional<std::uint64_t> ServedRangeLength(std::string_view value, std::uint64_t offset,
                                               std::uint64_t length,
                                               std::optional<std::uint64_t> size) {
  const std::optional<ContentRange> range = ParseContentRange(value);
  if (!range || length == 0 || range->first != offset || range->last - offset >= length) {
    return std::nullopt;
  }
  // Another total is another file: it changed since its size was learnt.
  if (size && range->total && *range->total != *size) return std::nullopt;
  return range->last - offset + 1;
}

}  // namespace EnterpriseInstaller
