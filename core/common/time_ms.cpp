// The wall-clock time in milliseconds, the time unit of the file layer.
#include "core/common/time_ms.h"

#include <sys/time.h>

namespace Common {

std::uint64_t GetTimeMs() noexcept {
  timeval now{};
  gettimeofday(&now, nullptr);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_usec) / 1000;
}

}  // namespace Common
