// Call-stack dump: backtrace frames turned into aligned lines with demangled symbols.
#include "core/common/call_stack.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace Common {
namespace {

constexpr std::size_t kLineBytes = 4096;

struct FreeDeleter {
  void operator()(void* block) const noexcept { std::free(block); }
};

std::string Demangle(const std::string& symbol) {
  int status = 0;
  const std::unique_ptr<char, FreeDeleter> demangled(
      abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status));
  return status == 0 && demangled ? std::string(demangled.get()) : symbol;
}

}  // namespace

namespace Detail {

std::string FormatCallStackLine(const char* symbolLine) {
  const std::string line = symbolLine;
  const std::size_t open = line.rfind('(');
  const std::size_t plusFound = line.rfind('+');
  const std::size_t close = line.rfind(')');
  const bool hasPlus = plusFound != std::string::npos && open != std::string::npos &&
                       plusFound > open && plusFound < close;
  char out[kLineBytes];
  if (open != std::string::npos && close != std::string::npos && open < close) {
    const std::size_t symbolEnd = hasPlus ? plusFound : close;
    const std::string module = line.substr(0, open);
    const std::string symbol = Demangle(line.substr(open + 1, symbolEnd - open - 1));
    const std::string offset = hasPlus ? line.substr(plusFound + 1, close - plusFound - 1) : "";
    const std::string rest = line.substr(close + 1);
    std::snprintf(out, sizeof out,
                  hasPlus ? "%-30s ( %-40s  + %-6s) %s" : "%-30s ( %-40s    %-6s) %s",
                  module.c_str(), symbol.c_str(), offset.c_str(), rest.c_str());
  } else {
    std::snprintf(out, sizeof out, "%-40s", line.c_str());
  }
  return out;
}

}  // namespace Detail

bool DumpCallStack(unsigned maxFrames, CallStackLineFunction function, void* data) {
  if (maxFrames == 0) return false;
  std::vector<void*> frames(maxFrames);
  const int count = backtrace(frames.data(), static_cast<int>(maxFrames));
  if (count <= 0) return false;
  const std::unique_ptr<char*, FreeDeleter> lines(backtrace_symbols(frames.data(), count));
  if (!lines) return false;
  bool answer = false;
  for (int index = 0; index < count; ++index) {
    const std::string line = Detail::FormatCallStackLine(lines.get()[index]);
    answer = function(static_cast<unsigned>(index), line.c_str(), data);
    if (!answer) break;
  }
  return answer;
}

}  // namespace Common
