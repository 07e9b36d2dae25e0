// A receiver of results, and the one that traces failures for debugging.
#include "enterprise/common/async/result_accumulator.h"

#include "core/common/trace.h"

namespace Async {
namespace {

constexpr std::int32_t kTraceLevel = 1;

constinit BarrierDebugTracer g_barrierDebugTracer;

}  // namespace

void BarrierDebugTracer::Accumulate(const void*, const Common::Error& result) {
  if (result.GetCode() != Common::Success.GetCode() && result.GetCode() != 0) {
    Common::TraceError(kTraceLevel, result);
  }
}

BarrierDebugTracer& GetBarrierDebugTracer() noexcept { return g_barrierDebugTracer; }

}  // namespace Async
