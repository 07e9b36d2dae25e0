// Short builders of in-memory unit trees for tests: Comp(Prop{"a", Dw(1)}), With(u, "T").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "tests/enterprise/common/mek/in_memory_units.h"

namespace Mek::Build {

using UnitPtr = std::unique_ptr<Construction::Unit>;

inline const Construction::UnitFactory& F() { return *GetInMemoryUnitFactory(); }

inline UnitPtr Nil() { return F().CreateNil(); }
inline UnitPtr Dw(std::uint32_t value) { return F().CreateDword(value); }
inline UnitPtr Dbl(double value) { return F().CreateDouble(value); }
inline UnitPtr Str(const char16_t* text) { return F().CreateString(text); }

template <typename... Items>
UnitPtr Arr(Items... items) {
  UnitPtr array = F().CreateArray();
  (Build::ArrayOf(*array).PushBack(std::move(items)), ...);
  return array;
}

struct Prop {
  Name name;
  UnitPtr value;
};
template <typename... Props>
UnitPtr Comp(Props... props) {
  UnitPtr composite = F().CreateComposite();
  (Build::SetProperty(F(), *composite, props.name, std::move(props.value)), ...);
  return composite;
}

// Adds a trait, a marker when no value is given.
inline UnitPtr With(UnitPtr unit, const Name& name, UnitPtr value = nullptr) {
  Build::AddTrait(F(), *unit, name, value ? std::move(value) : Nil());
  return unit;
}

// The text of an ASCII UTF-16 string.
inline std::string Ascii(const Common::String& text) {
  return std::string(text.begin(), text.end());
}

}  // namespace Mek::Build
