// Texts of the value kinds.
#include "enterprise/common/mek/value_kind.h"

#include <cstdio>

#include "core/common/string_utils.h"

namespace Mek::Util {
namespace {

// Seventeen rows of seventeen bytes, NUL-padded.
constexpr char kKindNames[kValueKindCount][17] = {
    "nil",    "boolean", "byte", "sbyte", "word",   "sword", "dword", "sdword",    "qword",
    "sqword", "double",  "blob", "guid",  "string", "error", "array", "composite",
};

}  // namespace

Common::String GetValueKindName(std::uint32_t kind) {
  if (kind < kValueKindCount) return Common::StringFromUtf8(kKindNames[kind]);
  char digits[24];
  std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(kind));
  return Common::StringFromUtf8(digits);
}

}  // namespace Mek::Util
