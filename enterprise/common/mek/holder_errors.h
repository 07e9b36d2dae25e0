// The errors that the in-memory holders raise: a missing value and an index out of range.
#pragma once

#include <cstdint>

#include "core/common/error.h"
#include "core/common/message_keys.h"
#include "enterprise/common/mek/model_error.h"

namespace Mek {

inline constexpr std::uint32_t kNullValueErrorCode = 0xFA000B;
inline constexpr std::uint32_t kOutOfRangeErrorCode = 0xFA000F;

namespace Detail {

// Throws Mek::ModuleError 0xFA000B, made at the given location (ERROR_LOCATION or
// ERROR_LOCATION_AT of the raising site).
[[noreturn]] inline void ThrowNullValueError(Common::LineTag tag, const char* file,
                                             const char* function, std::uint32_t line) {
  ThrowTracedError(kNullValueErrorCode, Common::MessageKey::MekNullValue, {}, tag, file, function,
                   line);
}

}  // namespace Detail
}  // namespace Mek
