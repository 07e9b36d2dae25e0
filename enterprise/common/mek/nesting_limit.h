// The depth to which operations over pairs of units follow nested units, and its error.
#pragma once

#include <cstdint>

namespace Mek {

// A pair more than this many levels below the two top units raises kNestingTooDeep, so
// that a unit from outside cannot exhaust the stack.
inline constexpr std::uint32_t kNestingLimit = 256;
inline constexpr std::uint32_t kNestingTooDeep = 0xFA0021;

}  // namespace Mek
