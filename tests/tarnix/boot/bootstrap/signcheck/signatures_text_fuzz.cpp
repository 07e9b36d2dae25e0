// Fuzzes the reading of a signatures text: the token reader, the hexadecimal conversion and
// the parser each end without fault, and what they give agrees with the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/common/error.h"
#include "tarnix/boot/bootstrap/signcheck/signatures.h"

namespace {

using namespace Tarnix::Bootstrap;

bool IsDelimiter(char c) { return c == ' ' || c == '\n' || c == '\r'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The conversion of a token, or abort when it does not match its reading by hand.
void CheckConversion(std::string_view hex) {
  bool clean = true;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    clean = clean && HexValue(hex[i]) >= 0 && HexValue(hex[i + 1]) >= 0;
  }
  try {
    const std::vector<unsigned char> bytes = ConvertToBinary(hex);
    if (!clean || bytes.size() != hex.size() / 2) std::abort();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != (HexValue(hex[2 * i]) << 4 | HexValue(hex[2 * i + 1]))) std::abort();
    }
  } catch (const Common::Error&) {
    if (clean) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Tokens follow each other, hold no delimiter and are separated by delimiters only.
  std::size_t position = 0;
  std::size_t covered = 0;
  for (std::size_t count = 0;; ++count) {
    if (count > size) std::abort();
    const std::size_t before = position;
    const std::string_view token = NextToken(text, position);
    if (token.empty()) {
      if (position != before) std::abort();
      break;
    }
    const auto start = static_cast<std::size_t>(token.data() - text.data());
    if (start < covered || start + token.size() > size) std::abort();
    for (std::size_t i = covered; i < start; ++i) {
      if (!IsDelimiter(text[i])) std::abort();
    }
    for (const char c : token) {
      if (IsDelimiter(c)) std::abort();
    }
    covered = start + token.size();
    if (position != (covered == size ? kEndOfText : covered)) std::abort();
    CheckConversion(token);
    if (position == kEndOfText) break;
  }

  // The signed region ends right before the first marker.
  try {
    const SignaturesText parsed = ParseSignaturesFile(text);
    if (parsed.signedRegion.data() != text.data() ||
        text.substr(parsed.signedRegion.size(), kSignatureMarker.size()) != kSignatureMarker ||
        parsed.signedRegion.find(kSignatureMarker) != std::string_view::npos) {
      std::abort();
    }
  } catch (const Common::Error&) {
  }
  return 0;
}
