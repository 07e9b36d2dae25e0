// Thread-local slots over pthread keys; the invalid slot is reported and still passed on.
#define COMMON_SOURCE_NAME "tls_unix"

#include "core/common/unix/tls.h"

#include <pthread.h>

#include "core/common/assert.h"

namespace Common::Tls {
namespace {

constexpr char kValidKey[] = "key != Common::Tls::OUT_OF_INDEXES";

}  // namespace

Index Alloc(void (*cleanup)(void* value)) {
  pthread_key_t key;
  if (pthread_key_create(&key, cleanup) != 0) return OUT_OF_INDEXES;
  return static_cast<Index>(key);
}

bool Free(Index index) {
  if (index == OUT_OF_INDEXES) AssertFailed(kValidKey, COMMON_SOURCE_NAME, 29);
  return pthread_key_delete(static_cast<pthread_key_t>(index)) == 0;
}

void* Get(Index index) {
  if (index == OUT_OF_INDEXES) AssertFailed(kValidKey, COMMON_SOURCE_NAME, 35);
  return pthread_getspecific(static_cast<pthread_key_t>(index));
}

bool Set(Index index, void* value) {
  if (index == OUT_OF_INDEXES) AssertFailed(kValidKey, COMMON_SOURCE_NAME, 41);
  return pthread_setspecific(static_cast<pthread_key_t>(index), value) == 0;
}

}  // namespace Common::Tls
