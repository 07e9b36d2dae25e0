// Collects the assertion reports made while it exists, through the assertion callback.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/common/assert.h"

namespace Common::Testing {

class RecordingAssertions {
 public:
  RecordingAssertions() {
    Reports().clear();
    SetAssertionCallback(&Record);
  }
  ~RecordingAssertions() { SetAssertionCallback(nullptr); }
  RecordingAssertions(const RecordingAssertions&) = delete;
  RecordingAssertions& operator=(const RecordingAssertions&) = delete;

  // True when a report "Assertion failed: <expression>, file <file>, line <line>" was made.
  bool Has(const std::string& expression, const char* file, int line) const {
    const std::string report =
        "Assertion failed: " + expression + ", file " + file + ", line " + std::to_string(line);
    return std::find(Reports().begin(), Reports().end(), report) != Reports().end();
  }
  std::size_t Count() const { return Reports().size(); }

 private:
  static std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
  }
  static void Record(std::int32_t, std::uint16_t, std::uint16_t, const char* text) {
    Reports().push_back(text ? text : "");
  }
};

}  // namespace Common::Testing
