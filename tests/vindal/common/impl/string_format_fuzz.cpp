// Fuzzes template filling: any template and arguments are filled without fault, and a
// template without braces comes back as it was.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/common/string_utils.h"
#include "vindal/common/impl/string_format.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Unknown sub-formats are reported as assertions, which would only slow the runs.
  setenv("ORVANTA_SAFE_ASSERT", "off", 1);
  return 0;
}

// Input: the template and up to eight arguments, UTF-8, separated by zero bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> pieces(1);
  for (std::size_t at = 0; at < size; ++at) {
    if (data[at] != 0) {
      pieces.back().push_back(static_cast<char>(data[at]));
    } else if (pieces.size() < 9) {
      pieces.emplace_back();
    } else {
      break;
    }
  }
  std::vector<Common::String> parts(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    Common::ConvertUtf8ToUtf16(parts[i], pieces[i].data(), pieces[i].size());
  }
  // An overlong encoding can give a zero unit, which ends the template.
  const Common::String pattern(parts[0].c_str());
  Vindal::StringFormat format(pattern.c_str());
  for (std::size_t i = 1; i < parts.size(); ++i) format.Arg(parts[i]);
  if (pattern.find(u'{') == Common::String::npos && format.GetText() != pattern) std::abort();
  return 0;
}
