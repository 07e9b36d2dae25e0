// A pointer-like value for changing a unit that steps to children by name.
#pragma once

#include <cstdint>

#include "enterprise/common/mek/construction.h"

namespace Mek {

inline constexpr std::uint32_t kDataAccessorNoUnitErrorCode = 0xFA0016;

// Steps as ConstDataAccessor does, through the Construction interfaces; owns nothing, so
// the caller keeps the tree alive.
class DataAccessor {
 public:
  explicit DataAccessor(Construction::Unit* unit) noexcept : unit_(unit) {}

  bool IsValid() const noexcept { return unit_ != nullptr; }
  // Designates nothing when this accessor does or when the lookup finds nothing.
  DataAccessor operator[](const Name& name) const;
  // Raises Mek::ModuleError 0xFA0016 when the accessor designates nothing.
  void EnsureUnitIsValid() const;
  Construction::Unit& GetUnit() const {
    EnsureUnitIsValid();
    return *unit_;
  }

 private:
  Construction::Unit* unit_;
};

}  // namespace Mek
