// Environment variables read as UTF-16 text.
#include "core/common/environment.h"

#include <cstdlib>
#include <string>

#include "core/common/string_utils.h"

namespace Common {

String ReadEnvironmentVariable(StringView name) {
  std::string narrowName;
  ConvertUtf16ToUtf8(narrowName, name.data(), name.size());
  const char* value = std::getenv(narrowName.c_str());
  String text;
  if (value == nullptr || !ConvertUtf8ToUtf16(text, value)) return {};
  return text;
}

}  // namespace Common
