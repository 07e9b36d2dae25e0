// The byte range that a "content-range" header of a 206 answer names, and its check against the
// range that was asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace EnterpriseInstaller {

// Whether a header text starts with `prefix` (lower case), the text's ASCII letters in any case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

// "bytes first-last/total" (total may be "*"), first <= last < total.
struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::optional<std::uint64_t> total;  // absent for "*"
};

// The range of a header value, white space around it allowed and the unit in any letter case;
// nothing for any other form, multipart answers included.
std::optional<ContentRange> ParseContentRange(std::string_view value);

// How many bytes a 206 answer with this header value brings for the range of `length` bytes
// asked for at `offset` of a file of `size` bytes (when known): its range starts there, holds no
// byte beyond the asked one, and names `size` as its total unless it names none ("*").
// Nothing when it serves other bytes or another file. A shorter range is served: what it lacks
// is a short transfer, and a body beyond it is no part of the file.
std::optional<std::uint64_t> ServedRangeLength(std::string_view value, std::uint64_t offset,
                                               std::uint64_t length,
                                               std::optional<std::uint64_t> size);

}  // namespace EnterpriseInstaller
