// Host side: the Linux support library, plain open, close and fcntl record locks.
#include "ext/include/tarnix_supp/tarnix_supp.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "host/tarnix_supp/test_control.h"

namespace {

constexpr int kCallKinds = 3;
// 0: no failure planned; otherwise the errno of the next call of that kind.
constinit std::atomic<int> g_plannedErrno[kCallKinds] = {};
constinit std::atomic<int> g_openCount{0};

bool TakePlannedFailure(HostTest::TarnixCall call) {
  const int planned = g_plannedErrno[static_cast<int>(call)].exchange(0);
  if (planned == 0) return false;
  errno = planned;
  return true;
}

}  // namespace

extern "C" {

int TarnixOpen(const char* path, int flags, int mode) {
  if (TakePlannedFailure(HostTest::TarnixCall::kOpen)) return -1;
  int fd;
  do {
    fd = open(path, flags, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) g_openCount.fetch_add(1);
  return fd;
}

int TarnixClose(int fd) {
  if (TakePlannedFailure(HostTest::TarnixCall::kClose)) return -1;
  // The descriptor is gone after close, even when close reports EINTR.
  const int result = close(fd);
  if (result == 0 || errno != EBADF) g_openCount.fetch_sub(1);
  return result;
}

int TarnixRangeLock(int fd, int command, struct flock* lock) {
  if (TakePlannedFailure(HostTest::TarnixCall::kRangeLock)) return -1;
  if (command != F_SETLK && command != F_SETLKW) {
    errno = EINVAL;
    return -1;
  }
  return fcntl(fd, command, lock) == -1 ? -1 : 0;
}

}  // extern "C"

namespace HostTest {

void FailNextTarnixCall(TarnixCall call, int errnoValue) {
  g_plannedErrno[static_cast<int>(call)].store(errnoValue);
}

int GetOpenTarnixDescriptorCount() { return g_openCount.load(); }

}  // namespace HostTest
