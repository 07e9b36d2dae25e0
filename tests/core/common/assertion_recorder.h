// Collects the assertion reports made while it lives, in place of the trace callback.
#pragma once

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/common/assert.h"
#include "core/common/trace.h"

namespace Common::Testing {

class AssertionRecorder {
 public:
  AssertionRecorder() {
    std::lock_guard lock(Mutex());
    Reports().clear();
    SetAssertionCallback(&Record);
  }
  AssertionRecorder(const AssertionRecorder&) = delete;
  AssertionRecorder& operator=(const AssertionRecorder&) = delete;
  ~AssertionRecorder() { SetAssertionCallback(&AssertionTraceSink); }

  std::vector<std::string> Take() {
    std::lock_guard lock(Mutex());
    return std::move(Reports());
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
  }
  // The stack dump arrives as a record of its own; only the reports are kept.
  static void Record(std::int32_t, std::uint16_t, std::uint16_t, const char* text) {
    constexpr char kPrefix[] = "Assertion failed: ";
    if (std::strncmp(text, kPrefix, sizeof kPrefix - 1) != 0) return;
    std::lock_guard lock(Mutex());
    Reports().emplace_back(text);
  }
};

// The report text that AssertFailed makes for `expression` in `file` at `line`.
inline std::string AssertionText(const std::string& expression, const std::string& file, int line) {
  return "Assertion failed: " + expression + ", file " + file + ", line " + std::to_string(line);
}

}  // namespace Common::Testing
