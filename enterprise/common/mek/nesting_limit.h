// The bound on how deep the operations over units descend, and its error.
//
// Units from outside the program (the host's arguments and stored objects, patterns,
// records read back) could be nested deep enough to exhaust the stack of any recursive
// walk. The construction layer's entry points (assignment, difference, matching, the
// deserializer's unit loads, the builder's copy of a unit) and the plug-in's other
// boundaries that copy a host unit check each such unit with EnsureNestingWithinLimit
// first; the recursive walks of the model below them (deep copy, equality, order, the
// hierarchy walk) rely on that check.
#pragma once

#include <cstdint>

#include "core/common/error.h"
#include "enterprise/common/mek/view.h"

namespace Mek {

// Walks over two trees side by side recurse once per level; units from outside the
// program could otherwise be nested deep enough to exhaust the stack. The bound protects
// the stack only if its depth fits the stack of the thread that walks: in the Release build
// (g++ 12) the deepest allowed unit takes at most 197 KB of stack through any bounded entry
// point (copy, difference, match, equality and order). Foreign units, whose walks go
// through the interfaces, take the most; in-memory ones at most 177 480 bytes:
//
//   foreign units, bytes     copy   difference    match   equality    order
//   arrays                 70 648      144 536  143 544    143 752  131 320
//   trait values           58 328      158 328   45 296    156 056  156 248
//   composites             78 984      185 672   94 472    188 808  196 856
//
// about 770 bytes a level, so a thread with 1 MiB of stack walks them with room to spare
// (NestingLimitTest.TheDeepestAllowedUnitsFitTheStackOfAWalkingThread measures them on
// such a thread). Under AddressSanitizer the same walks take up to 662 KB.
inline constexpr std::uint32_t kMaxNestingDepth = 256;
inline constexpr std::uint32_t kNestingTooDeepErrorCode = 0xFA0021;

namespace Detail {

// Throws Mek::ModuleError 0xFA0021 naming the limit, with "TraceLevel" = 1, made at the
// given location.
[[noreturn]] void ThrowNestingTooDeep(Common::LineTag tag, const char* file, const char* function,
                                      std::uint32_t line);

// Throws that error, made at the given location, when a unit lies more than
// kMaxNestingDepth levels below `unit`; an array item, a property value and a trait value
// each lie one level below the unit that holds them. The walk itself is bounded by the same
// limit and reads each unit once; what a unit throws passes through.
void EnsureNestingWithinLimit(const View::Unit& unit, Common::LineTag tag, const char* file,
                              const char* function, std::uint32_t line);

}  // namespace Detail
}  // namespace Mek
