// Thread-local slots over the platform's thread-specific keys.
#pragma once

#include <cstdint>

namespace Common::Tls {

using Index = std::uint32_t;
inline constexpr Index OUT_OF_INDEXES = static_cast<Index>(-1);

// A new slot, or OUT_OF_INDEXES when the platform has no key left. `cleanup` is called
// with a thread's value when a thread with a non-null value ends.
Index Alloc(void (*cleanup)(void* value));
bool Free(Index index);
// The calling thread's value, null when never set.
void* Get(Index index);
bool Set(Index index, void* value);

}  // namespace Common::Tls
