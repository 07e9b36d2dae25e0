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
// program could otherwise be nested deep enough to exhaust the stack.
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
