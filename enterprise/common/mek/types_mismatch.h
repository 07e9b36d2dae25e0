// The type-mismatch error 0xFA000A: its builders, its throwers and the stack logging.
#pragma once

#include <cstdint>

#include "core/common/error.h"
#include "enterprise/common/mek/name.h"

namespace Mek {

inline constexpr std::uint32_t kTypeMismatchErrorCode = 0xFA000A;

namespace Util::Detail {

// Each builder first traces the call stack at level 2. Kinds are value-kind codes; codes
// above 16 are named by their decimal digits.
Common::Error MakeTypeMismatchError();
Common::Error MakeTypeMismatchError(std::uint32_t expectedKind, std::uint32_t actualKind);
Common::Error MakePropertyTypeMismatchError(const Name& property, std::uint32_t expectedKind,
                                            std::uint32_t actualKind);

// Throw the builders' errors as Mek::ModuleError.
[[noreturn]] void ThrowTypeMismatchError();
[[noreturn]] void ThrowTypeMismatchError(std::uint32_t expectedKind, std::uint32_t actualKind);

// Traces "Stack logging from '<function>'" and one record per frame, at level 2.
void LogCallStack(const char* function) noexcept;

}  // namespace Util::Detail
}  // namespace Mek
