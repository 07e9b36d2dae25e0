// Item processors that keep the first unit they are handed, for the deserializer's lookups.
#pragma once

#include "enterprise/common/mek/view.h"

namespace Mek::Serialization::Detail {

// The unit found, null until a processor keeps one; keeping stops the enumeration.
class UnitHolder {
 public:
  const View::Unit* GetUnit() const noexcept { return unit_; }

 protected:
  bool Keep(const View::Unit& unit) noexcept {
    unit_ = &unit;
    return true;
  }

 private:
  const View::Unit* unit_ = nullptr;
};

// The value of the property it is handed.
class GetPropertyValue final : public ItemProcessor<const View::Property>, public UnitHolder {
 public:
  bool Process(const View::Property& property) override { return Keep(property.GetValue()); }
};

// The unit it is handed.
class GetOneUnit final : public ItemProcessor<const View::Unit>, public UnitHolder {
 public:
  bool Process(const View::Unit& unit) override { return Keep(unit); }
};

// The value of the first trait it is handed.
class GetOneTrait final : public ItemProcessor<const View::Trait>, public UnitHolder {
 public:
  bool Process(const View::Trait& trait) override { return Keep(trait.GetValue()); }
};

}  // namespace Mek::Serialization::Detail
