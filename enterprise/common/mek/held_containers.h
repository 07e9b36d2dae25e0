// Direct reads of the in-memory containers, for the walks of equality and order.
#pragma once

#include "enterprise/common/mek/array_value_holder.h"
#include "enterprise/common/mek/composite_value_holder.h"
#include "enterprise/common/mek/in_memory_identity.h"

namespace Mek::Detail {

// Two values of the same kind when both are held by the in-memory class Holder, else
// nulls. The holders' lists can then be walked directly; the composites' ones are sorted by
// name and unique, so two of them can be walked in lockstep.
template <typename Holder>
struct HeldPair {
  const Holder* left = nullptr;
  const Holder* right = nullptr;

  template <typename Value>
  HeldPair(const Value& leftValue, const Value& rightValue) noexcept {
    const Holder* l = AsInMemory<Holder>(leftValue);
    const Holder* r = l ? AsInMemory<Holder>(rightValue) : nullptr;
    if (r) {
      left = l;
      right = r;
    }
  }
  explicit operator bool() const noexcept { return right != nullptr; }
};

// The value of a stored property; an in-memory one is read without a virtual call.
inline const View::Unit& ValueOf(const CompositeValueHolder::Entry& entry) {
  return entry.value ? *entry.value
                     : static_cast<const View::Property&>(*entry.property).GetValue();
}

}  // namespace Mek::Detail
