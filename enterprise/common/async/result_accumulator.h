// A receiver of results, and the one that traces failures for debugging.
#pragma once

#include "core/common/error.h"
#include "core/common/non_copyable.h"

namespace Async {

class ResultAccumulator : Common::NonCopyable {
 public:
  virtual ~ResultAccumulator() = default;
  // `source` names where the result comes from, for implementations that need it.
  virtual void Accumulate(const void* source, const Common::Error& result) = 0;

 protected:
  constexpr ResultAccumulator() noexcept = default;
};

// Traces failures at level 1 and ignores everything else.
class BarrierDebugTracer final : public ResultAccumulator {
 public:
  constexpr BarrierDebugTracer() noexcept = default;
  void Accumulate(const void* source, const Common::Error& result) override;
};

// The process-wide tracer, made during static initialisation.
BarrierDebugTracer& GetBarrierDebugTracer() noexcept;

}  // namespace Async
