// Tagged values and named fields of trace records, in the layout the host's logging takes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Common {

// A tagged value that crosses to the host's logging library unchanged: kind, four zero
// bytes, two payload words. Kinds 4, 7, 10 and 11 own an array in their first payload word.
class TraceValue {
 public:
  static constexpr std::uint32_t kNarrowText = 7;
  static constexpr std::uint32_t kEmpty = 9;
  static constexpr std::uint32_t kLastKind = 11;

  constexpr TraceValue() noexcept = default;
  // Kind 7 with an owned copy of `text`; a null text leaves the payload zero.
  explicit TraceValue(const char* text);
  TraceValue(const TraceValue&) = delete;
  TraceValue& operator=(const TraceValue&) = delete;
  // Releases an owned array and leaves the empty value behind.
  ~TraceValue();

  std::uint32_t GetKind() const noexcept { return kind_; }
  // The narrow text of kind 7, else null.
  const char* GetNarrowText() const noexcept;

 private:
  friend struct TraceValueLayout;

  std::uint32_t kind_ = kEmpty;
  std::uint32_t reserved_ = 0;
  std::uint64_t payload_[2] = {0, 0};
};

// A named field: the address of its narrow name, then its value.
struct TraceField {
  const char* name;
  TraceValue value;
};

struct TraceValueLayout {
  static_assert(sizeof(TraceValue) == 24 && alignof(TraceValue) == 8);
  static_assert(offsetof(TraceValue, kind_) == 0 && offsetof(TraceValue, payload_) == 8);
};
static_assert(sizeof(TraceField) == 32 && offsetof(TraceField, value) == 8);

}  // namespace Common
