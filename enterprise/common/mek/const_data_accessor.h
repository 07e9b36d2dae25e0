// A read-only pointer-like value that steps to children by name and fails only when asked.
#pragma once

#include <cstdint>
#include <memory>

#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/view.h"

namespace Mek {

inline constexpr std::uint32_t kDataAccessorUnitMissingErrorCode = 0xFA0020;

// Stepping takes the value of a composite's property of that name, or the "second" of the
// first item of a {"first", "second"} array whose "first" is the name (FindMapElement).
// A step that finds nothing gives an accessor that designates nothing and remembers the
// name; further steps keep the first missing name, so a chain reports where it broke.
// Used on one thread at a time.
class ConstDataAccessor {
 public:
  // No owner: the caller keeps the tree alive.
  explicit ConstDataAccessor(const View::Unit* unit) noexcept : unit_(unit) {}
  // The owner keeps the tree alive and is dumped into the failure message.
  explicit ConstDataAccessor(std::shared_ptr<const View::Unit> owner) noexcept
      : owner_(std::move(owner)), unit_(owner_.get()) {}

  bool IsValid() const noexcept { return unit_ != nullptr; }
  // Shares the owner; allocates only to remember a missing name that owns its text.
  ConstDataAccessor operator[](const Name& name) const;
  // Raises Mek::ModuleError 0xFA0020 naming the missing name, with "Unit: " and the dump of
  // the owner's tree when there is an owner.
  void EnsureUnitIsValid() const;
  const View::Unit& GetUnit() const {
    EnsureUnitIsValid();
    return *unit_;
  }

 private:
  ConstDataAccessor(std::shared_ptr<const View::Unit> owner, const View::Unit* unit,
                    Name missing) noexcept
      : owner_(std::move(owner)), unit_(unit), missing_(std::move(missing)) {}

  std::shared_ptr<const View::Unit> owner_;
  const View::Unit* unit_ = nullptr;
  // A literal name keeps pointing at the literal, a run-time name is copied.
  Name missing_;
};

}  // namespace Mek
