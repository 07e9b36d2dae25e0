// Interface of the host's logging library: the tracer record that receives trace records,
// and the calls that write log lines.
//
// The plug-in's trace sink asks Logging_GetTracer for the record on every record and calls
// one of its three entries, passing the record itself first. Log lines are written with
// Logging_Log (printf-style), Logging_LogBuffer (a finished text) or Logging_LogWithTag
// (printf-style, with a line tag that Logging_BuildLineTag makes for the call site).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "core/common/error.h"
#include "core/common/trace_value.h"
#include "ext/include/host/api.h"

// The entries sit at byte offsets 16, 24 and 32; the plug-in does not use the first two
// words.
struct LoggingTracer {
  void* reserved[2];
  void (*trace)(const LoggingTracer* tracer, void* context, std::int32_t level,
                std::uint16_t facility, std::uint16_t code, const char16_t* text);
  void (*traceFields)(const LoggingTracer* tracer, void* context, std::int32_t level,
                      std::uint16_t facility, std::uint16_t code, const char16_t* text,
                      const Common::TraceField* fields, std::uint32_t count);
  void (*traceError)(const LoggingTracer* tracer, void* context, std::int32_t level,
                     const Common::Error& error);
};
static_assert(offsetof(LoggingTracer, trace) == 16 && offsetof(LoggingTracer, traceFields) == 24 &&
              offsetof(LoggingTracer, traceError) == 32);

extern "C" {

// The host's tracer record; it stays valid for the life of the process.
HOST_API const LoggingTracer* Logging_GetTracer();

// A log line from a printf-style format and its arguments; `context` may be null.
HOST_API void Logging_Log(void* context, std::int32_t level, const char* format, va_list args);
// A log line of `length` bytes of UTF-8 text, not necessarily NUL-terminated.
HOST_API void Logging_LogBuffer(void* context, std::int32_t level, const char* text,
                                std::size_t length);
// A log line from a printf-style format, tagged with a call site's line tag; `tracer` may
// be null (the host's own).
HOST_API void Logging_LogWithTag(const LoggingTracer* tracer, std::int32_t level,
                                 std::uint64_t lineTag, const char* format, va_list args);
// The line tag of the call site at `line` of `file`, the same for every call with them.
HOST_API std::uint64_t Logging_BuildLineTag(const char* file, std::uint32_t line);

}  // extern "C"
