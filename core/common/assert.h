// Reports of broken internal conditions, handled as ORVANTA_SAFE_ASSERT configures.
#pragma once

#include <cstdint>

#include "core/common/source_name.h"

namespace Common {

// Receives the texts of the "event" action (level 5, facility 0, code 27).
using AssertionCallback = void (*)(std::int32_t level, std::uint16_t facility, std::uint16_t code,
                                   const char* text);

// Reports "Assertion failed: <expression>, file <file>, line <line>" (at most 539
// characters). Returns 1 when the program is to go on, 0 when handling is off or a
// breakpoint trap was executed.
int AssertFailed(const char* expression, const char* file, int line);

// Reports "<module>: <file>:<line>: [<text>: ]Unexpected error: <strerror>." without an
// expression.
int ReportUnexpectedError(int errnoValue, const char* file, unsigned line,
                          const char* text = nullptr);

// The handler behind both reports; `expression` and `text` may be null.
int HandleAssertion(const char* expression, const char* file, int line, const char* text);

// Replaces the callback of the "event" action (null: no callback).
void SetAssertionCallback(AssertionCallback callback);

// True when "/proc/self/status" names a tracer.
bool IsDebuggerAttached();

namespace Detail {

// Action bits of the assertion configuration; all bits set means handling is off.
enum AssertAction : std::uint32_t {
  kAssertBreak = 0x01,
  kAssertDebug = 0x02,
  kAssertLog = 0x04,
  kAssertEvent = 0x08,
  kAssertMsgBox = 0x10,
  kAssertAbort = 0x20,
  kAssertStack = 0x40,
  kAssertOff = 0xFFFFFFFF,
};

inline constexpr std::uint32_t kDefaultAssertActions = 0x4E;

// The action bits for a non-empty value of ORVANTA_SAFE_ASSERT; `readsLogTarget` tells
// whether ORVANTA_SAFE_ASSERT_LOGFILE is to be consulted.
std::uint32_t ParseAssertActions(const char* value, bool* readsLogTarget);

}  // namespace Detail
}  // namespace Common

// Reports `condition` through AssertFailed, with the source name of this file
// (core/common/source_name.h), when it does not hold; evaluates to true when it holds.
#define COMMON_ASSERT(condition) \
  ((condition) ? true : (::Common::AssertFailed(#condition, COMMON_SOURCE_NAME, __LINE__), false))
