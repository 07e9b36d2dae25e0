// Recognising the model's own in-memory holders behind the unit interfaces.
#pragma once

#include <type_traits>
#include <typeinfo>

namespace Mek::Detail {

// The object as the in-memory class Holder when it is exactly that class, else null. Only
// the addresses of the type descriptions are compared: the test is a load and a compare,
// and a class of the same name from another module counts as foreign, which only sends
// the caller down its general path through the interfaces.
template <typename Holder, typename Interface>
const Holder* AsInMemory(const Interface& object) noexcept {
  static_assert(std::is_final_v<Holder> && std::is_base_of_v<Interface, Holder>);
  return &typeid(object) == &typeid(Holder) ? static_cast<const Holder*>(&object) : nullptr;
}

template <typename Holder, typename Interface>
Holder* AsInMemory(Interface& object) noexcept {
  static_assert(std::is_final_v<Holder> && std::is_base_of_v<Interface, Holder>);
  return &typeid(object) == &typeid(Holder) ? static_cast<Holder*>(&object) : nullptr;
}

}  // namespace Mek::Detail
