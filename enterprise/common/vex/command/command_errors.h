// The result codes of the command layer (facility 0x0135).
#pragma once

#include <cstdint>

namespace Vex {

// A command could not be made from its argument.
inline constexpr std::uint32_t kCommandNotCreated = 0x1350015;
// A command failed; the failure is its sub-error.
inline constexpr std::uint32_t kCommandFailed = 0x1350016;
// A command's specific is not a composite; only traced.
inline constexpr std::uint32_t kSpecificNotComposite = 0x135002E;
// Cancelled, the canceller unknown.
inline constexpr std::uint32_t kCommandCancelled = 0x1350032;
// Cancelled by a named user.
inline constexpr std::uint32_t kCommandCancelledByUser = 0x135005E;
// A lock could not be acquired; the host's failure is its sub-error.
inline constexpr std::uint32_t kLockNotAcquired = 0x1350040;
// A held lock could not be released; only traced.
inline constexpr std::uint32_t kLockNotReleased = 0x1350047;
// Failures that a command's result passes on unchanged.
inline constexpr std::uint32_t kPassedOnFailure = 0x1350046;
inline constexpr std::uint32_t kPassedOnFailureToo = 0x135004C;

}  // namespace Vex
