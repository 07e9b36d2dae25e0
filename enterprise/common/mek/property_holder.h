// The in-memory property: a name and the value unit it owns.
#pragma once

#include <memory>
#include <utility>

#include "enterprise/common/mek/construction.h"
#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/unit_allocation.h"

namespace Mek {

// Neither the name nor the value unit object is replaced after construction; the value
// itself may change through GetValue.
class PropertyHolder final : public Construction::Property, public Detail::CachedAllocation {
 public:
  // Takes the value over; a null value raises 0xFA000B. Inline, as copies of composites
  // make one for every property.
  PropertyHolder(const Name& name, std::unique_ptr<Construction::Unit> value)
      : name_(name), value_(std::move(value)) {
    if (!value_) ThrowNullValue();
  }

  const Name& GetName() const override { return name_; }
  const View::Unit& GetValue() const override { return *value_; }
  Construction::Unit& GetValue() override { return *value_; }

 private:
  [[noreturn]] static void ThrowNullValue();

  Name name_;
  std::unique_ptr<Construction::Unit> value_;
};

}  // namespace Mek
