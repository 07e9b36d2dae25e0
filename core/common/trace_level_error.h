// The error kind that carries the number field "TraceLevel" = 1 beside "$module".
#pragma once

#include <cstdint>

#include "core/common/error_info.h"

namespace Common {

// Field list "TraceLevel,$module". Usage:
//   TraceLevelErrorInfo::Make(code, text, kErrorTraceLevel, ERROR_LOCATION);
using TraceLevelErrorInfo = ErrorInfo<NumberField<"TraceLevel">>;
inline constexpr std::int64_t kErrorTraceLevel = 1;

// An error of that kind at the given location; code 0 gives the empty error.
inline Error MakeTraceLevelError(std::uint32_t code, const char16_t* message, LineTag tag,
                                 const char* file, const char* function,
                                 std::uint32_t line) noexcept {
  return TraceLevelErrorInfo::Make(code, message, kErrorTraceLevel, tag, file, function, line);
}

}  // namespace Common
