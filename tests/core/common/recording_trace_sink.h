// A trace sink for tests that records every record it receives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/string.h"
#include "core/common/trace.h"

namespace Common::Testing {

// Keeps each trace call as a plain record, so that a test can look at the calls after the code
// under test has run. The overloads without a leading pointer pass null to those with one, and
// these drop the pointer and append to the public vector, so its order is the order of the calls.
struct TraceRecord {
  std::int32_t level;
  std::uint16_t facility;
  std::uint16_t code;
  String text;
  std::vector<std::string> fieldNames;
  std::uint32_t errorCode;
};

class RecordingTraceSink final : public TraceLogic {
 public:
  explicit RecordingTraceSink(bool wantsAllLevels = false) : wantsAllLevels_(wantsAllLevels) {}

  void Trace(std::int32_t level, std::uint16_t facility, std::uint16_t code,
             const char16_t* text) override {
    Trace(nullptr, level, facility, code, text);
  }
  void Trace(void*, std::int32_t level, std::uint16_t facility, std::uint16_t code,
             const char16_t* text) override {
    // A null text is stored as an empty String, so a record does not tell the two apart.
    records.push_back({level, facility, code, text ? String(text) : String(), {}, 0});
  }
  void TraceFields(std::int32_t level, std::uint16_t facility, std::uint16_t code,
                   const char16_t* text, const TraceField* fields, std::uint32_t count) override {
    TraceFields(nullptr, level, facility, code, text, fields, count);
  }
  void TraceFields(void*, std::int32_t level, std::uint16_t facility, std::uint16_t code,
                   const char16_t* text, const TraceField* fields, std::uint32_t count) override {
    TraceRecord record{level, facility, code, text ? String(text) : String(), {}, 0};
    // Only names are kept; with a count of 0, `fields` is not touched.
    for (std::uint32_t i = 0; i < count; ++i) record.fieldNames.emplace_back(fields[i].name);
    records.push_back(std::move(record));
  }
  void TraceError(std::int32_t level, const Error& error) override {
    TraceError(nullptr, level, error);
  }
  void TraceError(void*, std::int32_t level, const Error& error) override {
    // Errors carry no facility, code or text here; the other records have errorCode 0.
    records.push_back({level, 0, 0, {}, {}, error.GetCode()});
  }
  // This answer filters nothing here: records of every level are appended either way.
  bool WantsAllLevels() override { return wantsAllLevels_; }

  std::vector<TraceRecord> records;

 private:
  bool wantsAllLevels_;
};

}  // namespace Common::Testing
