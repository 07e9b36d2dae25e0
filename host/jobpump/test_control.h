// Host side, tests only: controls of the asynchronous job service stand-in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ext/include/host/api.h"

namespace HostTest::JobPump {

// kNone: the host runs no service (the default). kPool: `workers` threads run the works
// in the order they came. kManual: works wait until a test calls RunOneWork. The variable
// HOSTSTUB_JOBPUMP ("none", "pool:N", "manual") sets the mode at the first use.
enum class Mode { kNone, kPool, kManual };

// Lets the current pool run out of queued works, ends its threads, then switches.
HOST_API void SetMode(Mode mode, unsigned workers);
HOST_API Mode GetMode();

// Manual mode: runs the oldest queued work on the calling thread; false when none is queued.
HOST_API bool RunOneWork();

// Returns once no work is queued or running (in manual mode: once none is running).
HOST_API void WaitIdle();

struct Counts {
  std::uint64_t queued;
  std::uint64_t running;
  std::uint64_t completed;
};
HOST_API Counts GetCounts();

// The calling thread's environment id (0 until set); what the environment provider
// captures and applies.
HOST_API int GetThreadEnvironmentId();
HOST_API void SetThreadEnvironmentId(int id);

// Milliseconds between metronome ticks; 0 means ticks only by TickNow. 60 at the start.
HOST_API void SetMetronomePeriod(std::uint32_t milliseconds);
// Ticks now on the calling thread: every waiting wait completes with success.
HOST_API void TickNow();
HOST_API std::size_t GetMetronomeWaiterCount();

}  // namespace HostTest::JobPump
