// Item processors that keep the first unit they are handed, for the deserializer's lookups.
#pragma once

#include <utility>

#include "core/common/string.h"
#include "enterprise/common/mek/value_getter.h"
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

// The value of the first trait it is handed whose value is a string holding the expected
// text; a value of any other kind reads as the empty text.
class GetOneTraitWithUnitValue final : public ItemProcessor<const View::Trait>, public UnitHolder {
 public:
  explicit GetOneTraitWithUnitValue(Common::String expected) : expected_(std::move(expected)) {}

  bool Process(const View::Trait& trait) override {
    const Common::String empty;
    const Common::String* text = Util::GetUnitValueOr<Common::String>(trait.GetValue(), &empty);
    return *text == expected_ && Keep(trait.GetValue());
  }

 private:
  const Common::String expected_;
};

}  // namespace Mek::Serialization::Detail
