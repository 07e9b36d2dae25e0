// The job framework's error codes (facility 0xF9), its shared error constants and tests.
#pragma once

#include <cstdint>

#include "core/common/error.h"

namespace Async {

inline constexpr std::uint32_t kResultNotSet = 0xF90001;
inline constexpr std::uint32_t kCancelled = 0xF90002;
inline constexpr std::uint32_t kStepsFinished = 0xF90003;
inline constexpr std::uint32_t kContextError = 0xF90004;
inline constexpr std::uint32_t kConsumerClosed = 0xF90005;
inline constexpr std::uint32_t kExceptionThrown = 0xF90006;
inline constexpr std::uint32_t kStdExceptionThrown = 0xF90007;
inline constexpr std::uint32_t kUnknownExceptionThrown = 0xF90008;
inline constexpr std::uint32_t kInvalidUse = 0xF90009;
inline constexpr std::uint32_t kSynchronousActionFailed = 0xF9000B;
inline constexpr std::uint32_t kSequenceBreak = 0xF9000E;
inline constexpr std::uint32_t kCycleEnd = 0xF9000F;
inline constexpr std::uint32_t kNullHandler = 0xF90015;

// Shared constants, built on first use and kept until exit. Get never blocks: two threads
// that build at once publish one error and free the other.
struct ResultNotSet {
  static const Common::Error& Get() noexcept;
};
struct StepsFinished {
  static const Common::Error& Get() noexcept;
};
struct CycleEnd {
  static const Common::Error& Get() noexcept;
};

// 0xF90002 with the localized cancellation text, located at the cancelling call site.
Common::Error MakeCancelledError(Common::LineTag tag, const char* file, const char* function,
                                 std::uint32_t line) noexcept;

// 0xF90009 with its localized text, located at the site that refuses a misuse (an
// operation used in a way that would otherwise crash or hang).
Common::Error MakeInvalidUseError(Common::LineTag tag, const char* file, const char* function,
                                  std::uint32_t line) noexcept;

// A failure is an error whose head code differs from that of Common::Success.
inline bool IsFailure(const Common::Error& result) noexcept {
  return result.GetCode() != Common::Success.GetCode();
}

// True when any node of the chain, head and causes, has `code`; context wrapping therefore
// never hides a framework code.
bool HasErrorCode(const Common::Error& result, std::uint32_t code) noexcept;

inline bool IsCancelled(const Common::Error& result) noexcept {
  return HasErrorCode(result, kCancelled);
}

namespace Detail {

// How many shared constants were built and dropped because another thread published
// first; for tests of the race.
std::uint64_t GetDiscardedSharedErrorCount() noexcept;

}  // namespace Detail
}  // namespace Async
