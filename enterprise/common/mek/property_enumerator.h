// The enumerator over the properties of a composite that `Enumerate` hands out.
#pragma once

#include <memory>

namespace Mek {

// A cursor over a composite's live property list; it must not be used after the
// composite changes or is destroyed. The functions take the state that `state` holds.
template <typename Item>
struct PropertyEnumerator {
  std::shared_ptr<void> state;
  // The property at the cursor; call only while IsValid() holds.
  Item& (*current)(void* state);
  // One step on; at the end the cursor stays.
  void (*next)(void* state);
  // True while the cursor is before the end.
  bool (*isValid)(const void* state);

  Item& Current() const { return current(state.get()); }
  void Next() const { next(state.get()); }
  bool IsValid() const { return isValid(state.get()); }
};

}  // namespace Mek
