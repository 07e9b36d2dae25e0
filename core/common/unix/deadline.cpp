// Deadlines of timed waits on the monotonic clock.
#include "core/common/unix/deadline.h"

namespace Common::Detail {

timespec AddMilliseconds(const timespec& start, std::uint32_t milliseconds) noexcept {
  constexpr long kNanosecondsPerSecond = 1000000000L;
  timespec deadline = start;
  deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (deadline.tv_nsec >= kNanosecondsPerSecond) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= kNanosecondsPerSecond;
  }
  return deadline;
}

timespec MonotonicDeadline(std::uint32_t milliseconds) noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return AddMilliseconds(now, milliseconds);
}

void InitMonotonicCondition(pthread_cond_t* condition) noexcept {
  pthread_condattr_t attributes;
  pthread_condattr_init(&attributes);
  pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
  pthread_cond_init(condition, &attributes);
  pthread_condattr_destroy(&attributes);
}

}  // namespace Common::Detail
