// A small implementation of the unit interfaces for the model's tests, with builders.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "enterprise/common/mek/unit_factory.h"

namespace Mek::Test {

using UnitPtr = std::unique_ptr<Construction::Unit>;

// Traits are kept by name in the order they were added; nothing is dropped, so tests
// can hold the same trait twice.
class TestUnitFactory final : public Construction::UnitFactory {
 public:
  UnitPtr CreateNil() const override;
  UnitPtr CreateBoolean(bool value) const override;
  UnitPtr CreateByte(std::uint8_t value) const override;
  UnitPtr CreateSByte(std::int8_t value) const override;
  UnitPtr CreateWord(std::uint16_t value) const override;
  UnitPtr CreateSWord(std::int16_t value) const override;
  UnitPtr CreateDword(std::uint32_t value) const override;
  UnitPtr CreateSDword(std::int32_t value) const override;
  UnitPtr CreateQword(std::uint64_t value) const override;
  UnitPtr CreateSQword(std::int64_t value) const override;
  UnitPtr CreateDouble(double value) const override;
  UnitPtr CreateBlob(const Blob& value) const override;
  UnitPtr CreateGuid(const Common::Guid& value) const override;
  UnitPtr CreateString(const Common::String& value) const override;
  UnitPtr CreateError(const Common::Error& value) const override;
  UnitPtr CreateArray() const override;
  UnitPtr CreateComposite() const override;
  std::unique_ptr<View::Trait> CreateTrait(const Name& name, UnitPtr value) const override;
  std::unique_ptr<Construction::Property> CreateProperty(const Name& name,
                                                         UnitPtr value) const override;
};

const TestUnitFactory& Factory();

// One unit of each kind, at the index of its kind code.
std::vector<UnitPtr> OneOfEachKind();

// A unit whose Accept visits nothing, as a foreign factory might hand out.
UnitPtr NoValue();

// Builders of test trees.
inline UnitPtr Nil() { return Factory().CreateNil(); }
inline UnitPtr Bool(bool value) { return Factory().CreateBoolean(value); }
inline UnitPtr Dword(std::uint32_t value) { return Factory().CreateDword(value); }
inline UnitPtr SDword(std::int32_t value) { return Factory().CreateSDword(value); }
inline UnitPtr Qword(std::uint64_t value) { return Factory().CreateQword(value); }
inline UnitPtr SQword(std::int64_t value) { return Factory().CreateSQword(value); }
inline UnitPtr Double(double value) { return Factory().CreateDouble(value); }
inline UnitPtr BlobUnit(Blob value) { return Factory().CreateBlob(value); }
inline UnitPtr GuidUnit(const Common::Guid& value) { return Factory().CreateGuid(value); }
inline UnitPtr String(const Common::String& value) { return Factory().CreateString(value); }
inline UnitPtr ErrorUnit(const Common::Error& value) { return Factory().CreateError(value); }

struct Field {
  Name name;
  UnitPtr value;
};

// Move-only parts come as arrays: Array({Dword(1), Nil()}), Composite({{"a", Dword(1)}}).
UnitPtr ArrayOf(std::vector<UnitPtr> items);
inline UnitPtr Array() { return ArrayOf({}); }
template <std::size_t N>
UnitPtr Array(UnitPtr (&&items)[N]) {
  return ArrayOf(
      std::vector<UnitPtr>(std::make_move_iterator(items), std::make_move_iterator(items + N)));
}
UnitPtr CompositeOf(std::vector<Field> fields);
inline UnitPtr Composite() { return CompositeOf({}); }
template <std::size_t N>
UnitPtr Composite(Field (&&fields)[N]) {
  return CompositeOf(
      std::vector<Field>(std::make_move_iterator(fields), std::make_move_iterator(fields + N)));
}

// The View array or composite value of a unit; null for a unit of another kind.
const View::ArrayValue* ArrayValueOf(const View::Unit& unit);
const View::CompositeValue* CompositeValueOf(const View::Unit& unit);

// Adds a trait and hands the unit back, for chains like WithTrait(Dword(1), "A", Nil()).
UnitPtr WithTrait(UnitPtr unit, const Name& name, UnitPtr value);

}  // namespace Mek::Test
