// Deadlines of timed waits on the monotonic clock, so that wall-clock changes do not move them.
#pragma once

#include <pthread.h>
#include <time.h>

#include <cstdint>

namespace Common::Detail {

// `start` plus the milliseconds, nanoseconds carried into seconds.
timespec AddMilliseconds(const timespec& start, std::uint32_t milliseconds) noexcept;

// The monotonic time `milliseconds` from now.
timespec MonotonicDeadline(std::uint32_t milliseconds) noexcept;

// Initialises a condition variable whose timed waits take monotonic deadlines.
void InitMonotonicCondition(pthread_cond_t* condition) noexcept;

}  // namespace Common::Detail
