// Random bytes from the kernel's random devices, with a last-resort fallback.
#define COMMON_SOURCE_NAME "random"

#include "core/common/random.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "core/common/assert.h"
#include "core/common/safe_close.h"

namespace Common {
namespace {

struct RandomDevice {
  const char* path;
  int descriptor = -1;
  // Set by the first open attempt, also a failed one: a device is never opened twice.
  bool opened = false;
};

// The two devices of the process. Its members are trivially destructible, so calls made
// while the process exits still find it intact.
class RandomDevicesImpl {
 public:
  // The descriptor of the device of `kind`, opened on first use; -1 when it cannot be.
  int Descriptor(int kind) {
    std::lock_guard lock(mutex_);
    if (!exitHandlerRegistered_) {
      exitHandlerRegistered_ = true;
      std::atexit(&CloseDevicesAtExit);
    }
    RandomDevice& device = devices_[kind == 0 ? 0 : 1];
    if (!device.opened) {
      device.opened = true;
      device.descriptor = ::open(device.path, O_RDONLY | O_CLOEXEC);
    }
    return device.descriptor;
  }

  void CloseAll() {
    std::lock_guard lock(mutex_);
    for (RandomDevice& device : devices_) {
      if (device.descriptor >= 0) SafeClose(device.descriptor);
      device.descriptor = -1;
    }
  }

  void Reset(const char* urandomPath, const char* randomPath) {
    CloseAll();
    std::lock_guard lock(mutex_);
    devices_[0] = {urandomPath};
    devices_[1] = {randomPath};
  }

  static void CloseDevicesAtExit();

 private:
  std::mutex mutex_;
  bool exitHandlerRegistered_ = false;
  RandomDevice devices_[2] = {{"/dev/urandom"}, {"/dev/random"}};
};

constinit RandomDevicesImpl g_devices;

void RandomDevicesImpl::CloseDevicesAtExit() { g_devices.CloseAll(); }

// Calls `read` (a read(2)-like call for the rest of the buffer) until the buffer is full;
// interrupted and short reads go on. A read of nothing counts as a failure, since waiting
// for more would never end.
template <typename Read>
bool FillAll(unsigned char* out, std::size_t size, Read read) {
  while (size > 0) {
    const ssize_t got = read(out, size);
    if (got > 0) {
      out += got;
      size -= static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

bool ReadFully(int descriptor, unsigned char* out, std::size_t size) {
  return FillAll(out, size,
                 [descriptor](void* at, std::size_t rest) { return ::read(descriptor, at, rest); });
}

bool FillFromKernel(unsigned char* out, std::size_t size) {
  return FillAll(out, size, [](void* at, std::size_t rest) { return ::getrandom(at, rest, 0); });
}

// The last resort: predictable, but better than no bytes at all.
void FillFromCGenerator(unsigned char* out, std::size_t size) {
  static std::once_flag seeded;
  std::call_once(seeded, [] { std::srand(static_cast<unsigned>(std::time(nullptr))); });
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<unsigned char>(std::rand() & 0xFF);
}

bool Fallback(unsigned char* out, std::size_t size, int kind) {
  if (kind != 0) return false;
  if (!FillFromKernel(out, size)) FillFromCGenerator(out, size);
  return true;
}

}  // namespace

bool GetRandomBytes(void* buffer, std::uint32_t size, int kind) {
  auto* out = static_cast<unsigned char*>(buffer);
  const int descriptor = g_devices.Descriptor(kind);
  if (descriptor < 0) {
    AssertFailed("!\"Can't open random device\"", COMMON_SOURCE_NAME, 201);
    return Fallback(out, size, kind);
  }
  if (size == 0) return true;
  if (!ReadFully(descriptor, out, size)) {
    AssertFailed("!\"Can't read from random device\"", COMMON_SOURCE_NAME, 191);
    return Fallback(out, size, kind);
  }
  return true;
}

namespace Detail {

void ResetRandomDevicesForTesting(const char* urandomPath, const char* randomPath) {
  g_devices.Reset(urandomPath, randomPath);
}

}  // namespace Detail
}  // namespace Common
