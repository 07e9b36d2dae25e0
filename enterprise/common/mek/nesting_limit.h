// The bound on how deep the operations over pairs of units descend, and its error.
#pragma once

#include <cstdint>

#include "core/common/error.h"

namespace Mek {

// Walks over two trees side by side recurse once per level; units from outside the
// program could otherwise be nested deep enough to exhaust the stack.
inline constexpr std::uint32_t kMaxNestingDepth = 256;
inline constexpr std::uint32_t kNestingTooDeepErrorCode = 0xFA0021;

namespace Detail {

// Throws Mek::ModuleError 0xFA0021 naming the limit, with "TraceLevel" = 1, made at the
// given location.
[[noreturn]] void ThrowNestingTooDeep(Common::LineTag tag, const char* file, const char* function,
                                      std::uint32_t line);

}  // namespace Detail
}  // namespace Mek
