// Fan-out of trace records to the registered sinks, above the process-wide level threshold.
#include "core/common/trace.h"

#include <atomic>
#include <memory>
#include <set>

#include "core/common/string_utils.h"

namespace Common {
namespace Detail {
namespace {

constinit std::atomic<std::int32_t> g_threshold{2};

// The registered sinks, in address order. It does not own them.
class CompositeTraceLogic final : public TraceLogic {
 public:
  bool Add(TraceLogic* sink) { return members_.insert(sink).second; }
  void Remove(TraceLogic* sink) { members_.erase(sink); }
  bool IsEmpty() const { return members_.empty(); }

  void Trace(std::int32_t, std::uint16_t, std::uint16_t, const char16_t*) override {}
  void Trace(void*, std::int32_t level, std::uint16_t facility, std::uint16_t code,
             const char16_t* text) override {
    ForEachWanting(level,
                   [&](TraceLogic* sink) { sink->Trace(nullptr, level, facility, code, text); });
  }
  void TraceFields(std::int32_t, std::uint16_t, std::uint16_t, const char16_t*, const TraceField*,
                   std::uint32_t) override {}
  void TraceFields(void*, std::int32_t level, std::uint16_t facility, std::uint16_t code,
                   const char16_t* text, const TraceField* fields, std::uint32_t count) override {
    ForEachWanting(level, [&](TraceLogic* sink) {
      sink->TraceFields(nullptr, level, facility, code, text, fields, count);
    });
  }
  void TraceError(std::int32_t, const Error&) override {}
  void TraceError(void*, std::int32_t level, const Error& error) override {
    ForEachWanting(level, [&](TraceLogic* sink) { sink->TraceError(nullptr, level, error); });
  }
  bool WantsAllLevels() override { return false; }

 private:
  template <typename Deliver>
  void ForEachWanting(std::int32_t level, Deliver deliver) {
    const std::int32_t threshold = g_threshold.load(std::memory_order_relaxed);
    for (TraceLogic* sink : members_) {
      if (sink->WantsAllLevels() || level >= threshold) deliver(sink);
    }
  }

  std::set<TraceLogic*> members_;
};

// Owned through this pointer: made by the first registration, deleted with the last member.
constinit std::atomic<CompositeTraceLogic*> g_composite{nullptr};

}  // namespace

const TraceLogic* GetCompositeTraceLogic() { return g_composite.load(std::memory_order_acquire); }

}  // namespace Detail

using Detail::g_composite;

void RegisterTraceLogic(TraceLogic* sink) {
  if (sink == nullptr) return;
  Detail::CompositeTraceLogic* composite = g_composite.load(std::memory_order_acquire);
  if (composite == nullptr) {
    composite = std::make_unique<Detail::CompositeTraceLogic>().release();
    g_composite.store(composite, std::memory_order_release);
  }
  composite->Add(sink);
}

void UnregisterTraceLogic(TraceLogic* sink) {
  Detail::CompositeTraceLogic* composite = g_composite.load(std::memory_order_acquire);
  if (composite == nullptr) return;
  composite->Remove(sink);
  if (composite->IsEmpty()) {
    g_composite.store(nullptr, std::memory_order_release);
    const std::unique_ptr<Detail::CompositeTraceLogic> owned(composite);
  }
}

void SetTraceThreshold(std::int32_t level) {
  Detail::g_threshold.store(level, std::memory_order_relaxed);
}

std::int32_t GetTraceThreshold() { return Detail::g_threshold.load(std::memory_order_relaxed); }

void TraceText(std::int32_t level, std::uint16_t facility, std::uint16_t code,
               const char16_t* text) {
  if (TraceLogic* composite = g_composite.load(std::memory_order_acquire)) {
    composite->Trace(nullptr, level, facility, code, text);
  }
}

void TraceTextWithFields(std::int32_t level, std::uint16_t facility, std::uint16_t code,
                         const char16_t* text, const TraceField* fields, std::uint32_t count) {
  if (TraceLogic* composite = g_composite.load(std::memory_order_acquire)) {
    composite->TraceFields(nullptr, level, facility, code, text, fields, count);
  }
}

void TraceError(std::int32_t level, const Error& error) {
  if (TraceLogic* composite = g_composite.load(std::memory_order_acquire)) {
    composite->TraceError(nullptr, level, error);
  }
}

void AssertionTraceSink(std::int32_t level, std::uint16_t facility, std::uint16_t code,
                        const char* text) {
  const std::unique_ptr<char16_t[]> wide = WidenAsciiCopy(text);
  TraceText(level, facility, code, wide.get());
}

}  // namespace Common
