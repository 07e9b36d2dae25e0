// The job framework's shared error constants and the chain search for framework codes.
#define COMMON_SOURCE_NAME "enterprise/common/async/error"
#define COMMON_SOURCE_TAG_BASE 0x67df8f2f6f6163e6ULL

#include "enterprise/common/async/error.h"

#include <atomic>
#include <new>

#include "core/common/localized_text.h"

namespace Async {
namespace {

constexpr std::uint32_t kGetLine = 41;

// A shared constant: its code, whether it has a message, and the published error.
struct SharedErrorRecord {
  std::uint32_t code;
  bool hasMessage;
  std::atomic<Common::Error*> built;
};

constinit SharedErrorRecord g_resultNotSet{kResultNotSet, true, nullptr};
constinit SharedErrorRecord g_stepsFinished{kStepsFinished, false, nullptr};
constinit SharedErrorRecord g_cycleEnd{kCycleEnd, false, nullptr};
constinit std::atomic<std::uint64_t> g_discarded{0};

// The error value has no virtual destructor (the host's layout has none), so the built
// constants are made and freed by hand.
void FreeShared(Common::Error* error) noexcept {
  if (error == nullptr) return;
  error->Common::Error::~Error();
  ::operator delete(error);
}

const Common::Error& GetShared(SharedErrorRecord& record) noexcept {
  if (Common::Error* published = record.built.load(std::memory_order_acquire)) return *published;
  const char16_t* message =
      record.hasMessage ? Common::GetLocalizedText(Common::MessageKey::AsyncResultNotSet) : nullptr;
  // Without memory for the value itself the out-of-memory error stands in, built once.
  void* memory = ::operator new(sizeof(Common::Error), std::nothrow);
  if (memory == nullptr) {
    static const Common::Error outOfMemory(Common::GetOutOfMemoryErrorNode());
    return outOfMemory;
  }
  auto* made = new (memory) Common::Error(record.code, message, ERROR_LOCATION_AT("Get", kGetLine));
  Common::Error* expected = nullptr;
  if (record.built.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
    return *made;
  }
  FreeShared(made);
  g_discarded.fetch_add(1, std::memory_order_relaxed);
  return *expected;
}

// Frees the built constants at exit; a use after that builds them anew.
struct SharedErrorRelease {
  ~SharedErrorRelease() {
    for (SharedErrorRecord* record : {&g_resultNotSet, &g_stepsFinished, &g_cycleEnd}) {
      FreeShared(record->built.exchange(nullptr));
    }
  }
};
SharedErrorRelease g_release;

}  // namespace

const Common::Error& ResultNotSet::Get() noexcept { return GetShared(g_resultNotSet); }
const Common::Error& StepsFinished::Get() noexcept { return GetShared(g_stepsFinished); }
const Common::Error& CycleEnd::Get() noexcept { return GetShared(g_cycleEnd); }

Common::Error MakeCancelledError(Common::LineTag tag, const char* file, const char* function,
                                 std::uint32_t line) noexcept {
  return Common::Error(kCancelled, Common::GetLocalizedText(Common::MessageKey::AsyncCancelled),
                       tag, file, function, line);
}

Common::Error MakeInvalidUseError(Common::LineTag tag, const char* file, const char* function,
                                  std::uint32_t line) noexcept {
  return Common::Error(kInvalidUse, Common::GetLocalizedText(Common::MessageKey::AsyncInvalidUse),
                       tag, file, function, line);
}

bool HasErrorCode(const Common::Error& result, std::uint32_t code) noexcept {
  for (const Common::ErrorNode* node = result.GetHead(); node != nullptr; node = node->next) {
    if (node->code == code) return true;
  }
  return false;
}

namespace Detail {

std::uint64_t GetDiscardedSharedErrorCount() noexcept { return g_discarded.load(); }

}  // namespace Detail
}  // namespace Async
