// A private deep copy of a unit, kept alive behind a shared pointer.
#pragma once

#include <cstdint>
#include <memory>

#include "enterprise/common/mek/view.h"

namespace Mek::View {

inline constexpr std::uint32_t kSafeUnitHolderNoUnitErrorCode = 0xFA001F;

// The copy belongs to the holder alone, so it outlives whatever the caller had and the
// holder may travel to another thread; copies of a holder share the one copy. The unit is
// only read through it.
class SafeUnitHolder {
 public:
  // Copies the unit into the host's factory; failures of the copy pass through.
  explicit SafeUnitHolder(const Unit& unit);
  // Moving copies, so that no holder is left without its unit.
  SafeUnitHolder(const SafeUnitHolder&) = default;
  SafeUnitHolder& operator=(const SafeUnitHolder&) = default;
  ~SafeUnitHolder() = default;

  // Raises Common::Error 0xFA001F when there is no unit.
  void Validate() const;
  const Unit& GetUnit() const noexcept { return *unit_; }

 private:
  std::shared_ptr<const Unit> owner_;
  const Unit* unit_;
};

}  // namespace Mek::View
