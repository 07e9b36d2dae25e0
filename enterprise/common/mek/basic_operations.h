// Small operations on array units, and the base of classes that make units.
#pragma once

#include <cstdint>
#include <memory>

#include "enterprise/common/mek/unit_factory.h"

namespace Mek {

// Appends the item to an array unit; any other kind silently destroys the item.
void AppendArrayItem(Construction::Unit& unit, std::unique_ptr<Construction::Unit> item);
// The array interface of an array unit; any other kind throws 0xFA000A.
Construction::ArrayValue* GetArrayValue(Construction::Unit& unit);
// The item at `index` of an array unit, pointing into the array; null for any other kind.
// An index at or beyond the size throws 0xFA000F.
const View::Unit* GetArrayItem(const View::Unit& unit, std::uint64_t index);
Construction::Unit* GetMutableArrayItem(Construction::Unit& unit, std::uint64_t index);
// The number of items of an array unit, 0 for any other kind.
std::uint64_t GetArraySize(const View::Unit& unit);
// Whether an array unit holds an item equal to the target, value and traits; false for
// any other kind.
bool ArrayContainsUnit(const View::Unit& array, const View::Unit& target);
// The same comparing values only.
bool ArrayContainsValue(const View::Unit& array, const View::Unit& target);
// Hands the items in order until the processor stops; any other kind throws 0xFA000A.
void ForEachArrayItem(const View::Unit& unit, ItemProcessor<const View::Unit>& processor);

namespace Util {

inline constexpr std::uint32_t kUndefinedFactoryErrorCode = 0xFA0001;

// The factory, or Mek::ModuleError 0xFA0001 "Unit factory is not defined" for null.
const Construction::UnitFactory& CheckUnitFactory(const Construction::UnitFactory* factory);

// Keeps a borrowed unit factory for the classes that make units.
class BasicOperations {
 public:
  explicit BasicOperations(const Construction::UnitFactory* factory) noexcept : factory_(factory) {}

  // Throws 0xFA0001 when no factory was given.
  const Construction::UnitFactory& GetUnitFactory() const { return CheckUnitFactory(factory_); }

 private:
  const Construction::UnitFactory* factory_;
};

}  // namespace Util
}  // namespace Mek
