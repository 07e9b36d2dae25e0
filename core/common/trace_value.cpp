// Trace values: the owned copy of a narrow text and the release of owned arrays.
#define COMMON_SOURCE_NAME "core/common/trace"

#include "core/common/trace_value.h"

#include <cstring>
#include <memory>

#include "core/common/assert.h"

namespace Common {
namespace {

bool OwnsArray(std::uint32_t kind) { return kind == 4 || kind == 7 || kind == 10 || kind == 11; }

}  // namespace

TraceValue::TraceValue(const char* text) : kind_(kNarrowText) {
  if (text == nullptr) return;
  const std::size_t size = std::strlen(text) + 1;
  auto copy = std::make_unique<char[]>(size);
  std::memcpy(copy.get(), text, size);
  // The host's logging reads the array through the payload word, so it is held raw here.
  payload_[0] = reinterpret_cast<std::uintptr_t>(copy.release());
}

TraceValue::~TraceValue() {
  if (kind_ > kLastKind) {
    AssertFailed("0", COMMON_SOURCE_NAME, 206);
  } else if (OwnsArray(kind_)) {
    const std::unique_ptr<char[]> owned(
        reinterpret_cast<char*>(static_cast<std::uintptr_t>(payload_[0])));
  }
  kind_ = kEmpty;
  payload_[0] = payload_[1] = 0;
}

const char* TraceValue::GetNarrowText() const noexcept {
  if (kind_ != kNarrowText) return nullptr;
  return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(payload_[0]));
}

}  // namespace Common
