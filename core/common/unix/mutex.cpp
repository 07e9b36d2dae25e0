// Recursive mutex over one platform mutex; unlocks by a non-owner are reported.
#define COMMON_SOURCE_NAME "mutex_unix"

#include "core/common/unix/mutex.h"

#include "core/common/assert.h"

namespace Common {

Mutex::~Mutex() { pthread_mutex_destroy(&native_); }

void Mutex::Lock() noexcept { pthread_mutex_lock(&native_); }

void Mutex::Unlock() noexcept {
  const int ret = pthread_mutex_unlock(&native_);
  if (ret != 0)
    AssertFailed("ret == 0 && \"Probably unlock from non-owner thread!\"", COMMON_SOURCE_NAME, 51);
}

}  // namespace Common
