// Percent-decoding of URL text, as used by the proxy settings.
#define COMMON_SOURCE_NAME "core/common/uri/utils"

#include "core/common/uri/utils.h"

#include "core/common/error_info.h"
#include "core/common/localized_text.h"

namespace Common {
namespace {

using SymbolErrorInfo = ErrorInfo<WideTextField<"symbol">>;
using StringErrorInfo = ErrorInfo<TextField<"string">>;

}  // namespace

int StringToHexDigit(char symbol) {
  if (symbol >= '0' && symbol <= '9') return symbol - '0';
  if (symbol >= 'a' && symbol <= 'f') return symbol - 'a' + 10;
  if (symbol >= 'A' && symbol <= 'F') return symbol - 'A' + 10;
  const char16_t text[] = {static_cast<unsigned char>(symbol), 0};
  throw SymbolErrorInfo::Make(kBadHexDigitError, GetLocalizedText(MessageKey::UriBadHexDigit), text,
                              ERROR_LOCATION_AT("StringToHexDigit", 149));
}

std::string DecodeSymbols(const std::string& text) {
  std::string decoded;
  decoded.reserve(text.size());
  try {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 2 < text.size()) {
        decoded.push_back(
            static_cast<char>(StringToHexDigit(text[i + 1]) * 16 + StringToHexDigit(text[i + 2])));
        i += 2;
      } else {
        decoded.push_back(text[i]);
      }
    }
  } catch (const Error& cause) {
    Error error = StringErrorInfo::Make(kBadPercentEscapeError,
                                        GetLocalizedText(MessageKey::UriBadPercentEscape),
                                        text.c_str(), ERROR_LOCATION_AT("DecodeSymbols", 199));
    error.AddSubError(cause);
    throw error;
  }
  return decoded;
}

}  // namespace Common
