// Capture and formatting of the current call stack, one demangled line per frame.
#pragma once

#include <string>

namespace Common {

// Receives frame `index` (from 0) with its formatted line; returns false to stop.
using CallStackLineFunction = bool (*)(unsigned index, const char* line, void* data);

// Calls `function` for each of at most `maxFrames` frames of the calling thread, starting
// with the frame of DumpCallStack itself. Returns the last answer, false when no frame
// could be captured.
bool DumpCallStack(unsigned maxFrames, CallStackLineFunction function, void* data);

namespace Detail {

// Formats one line of backtrace_symbols, "module(symbol+offset) [address]", as
// "%-30s ( %-40s  + %-6s) %s" with the symbol demangled; other lines as "%-40s". At most
// 4095 characters.
std::string FormatCallStackLine(const char* symbolLine);

}  // namespace Detail
}  // namespace Common
