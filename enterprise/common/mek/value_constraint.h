// Constraints that a MutableUnit applies to the unit it designates, such as its type trait.
#pragma once

#include <utility>

#include "core/common/non_copyable.h"
#include "core/common/string.h"
#include "enterprise/common/mek/name.h"

namespace Mek {

class MutableUnit;

namespace Detail {

class ValueConstraint : Common::NonCopyable {
 public:
  explicit ValueConstraint(Name traitName) noexcept : traitName_(std::move(traitName)) {}
  virtual ~ValueConstraint() = default;
  virtual void Apply(MutableUnit& handle) = 0;

  const Name& GetTraitName() const noexcept { return traitName_; }

 private:
  Name traitName_;
};

// Gives the designated unit a trait of the name holding the value; only the text instance
// exists.
template <typename T>
class CompositeConstraint;

template <>
class CompositeConstraint<Common::String> : public ValueConstraint {
 public:
  CompositeConstraint(Name traitName, Common::String value) noexcept
      : ValueConstraint(std::move(traitName)), value_(std::move(value)) {}

  // A handle whose unit does not exist gets a new empty composite first. Raises 0xFA0001
  // when the handle has no factory.
  void Apply(MutableUnit& handle) override;

  const Common::String& GetValue() const noexcept { return value_; }

 private:
  Common::String value_;
};

// The trait "Is" holding a type name such as "AutoUpdate::Dto::Update".
class IsConstraint : public CompositeConstraint<Common::String> {
 public:
  explicit IsConstraint(Common::String typeName) noexcept
      : CompositeConstraint(Name("Is"), std::move(typeName)) {}
};

}  // namespace Detail
}  // namespace Mek
