// The in-memory trait: a name and the value unit it owns; never changed once made.
#pragma once

#include <memory>

#include "enterprise/common/mek/construction.h"
#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/unit_allocation.h"

namespace Mek {

class TraitHolder final : public View::Trait, public Detail::CachedAllocation {
 public:
  // Takes the value over; a null value raises 0xFA000B.
  TraitHolder(const Name& name, std::unique_ptr<Construction::Unit> value);

  const Name& GetName() const override { return name_; }
  const View::Unit& GetValue() const override { return *value_; }

 private:
  Name name_;
  std::unique_ptr<Construction::Unit> value_;
};

}  // namespace Mek
