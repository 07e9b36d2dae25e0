// Read-only interfaces of units, values, containers, properties and traits.
#pragma once

#include <cstdint>

#include "core/common/non_copyable.h"
#include "enterprise/common/mek/item_processor.h"
#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/property_enumerator.h"
#include "enterprise/common/mek/unit_fwd.h"

// Virtual operations are declared in their slot order: a host built against these
// interfaces calls them by position.
namespace Mek::View {

// The reader of a unit's value: one visit per kind, in kind order.
class UnitReader : Common::NonCopyable {
 public:
  virtual ~UnitReader() = default;
#define MEK_DECLARE_VISIT(kind, Value) virtual void Visit(const Value& value) = 0;
  MEK_FOR_EACH_VALUE_INTERFACE(MEK_DECLARE_VISIT)
#undef MEK_DECLARE_VISIT
};

// A unit: one value of one kind and a set of traits.
class Unit : Common::NonCopyable {
 public:
  virtual ~Unit() = default;
  // Calls exactly the reader's visit of the unit's kind, with the value.
  virtual void Accept(UnitReader& reader) const = 0;
  virtual const Traits& GetTraits() const = 0;
};

class NilValue : Common::NonCopyable {
 public:
  virtual ~NilValue() = default;
};

// T is bool, a signed or unsigned 8-, 16-, 32- or 64-bit integer or double.
template <typename T>
class ScalarValue : Common::NonCopyable {
 public:
  using ValueType = T;
  virtual ~ScalarValue() = default;
  virtual T Get() const = 0;
};

// T is Mek::Blob, Common::Guid, Common::String or Common::Error.
template <typename T>
class ComplexValue : Common::NonCopyable {
 public:
  using ValueType = T;
  virtual ~ComplexValue() = default;
  virtual const T& Get() const = 0;
};

// An ordered list of units; indexes count from 0.
class ArrayValue : Common::NonCopyable {
 public:
  virtual ~ArrayValue() = default;
  virtual bool IsEmpty() const = 0;
  virtual std::uint64_t Size() const = 0;
  virtual void Front(ItemProcessor<const Unit>& processor) const = 0;
  virtual void Back(ItemProcessor<const Unit>& processor) const = 0;
  virtual void At(std::uint64_t index, ItemProcessor<const Unit>& processor) const = 0;
  // Hands the items in order until the processor stops.
  virtual void ForEach(ItemProcessor<const Unit>& processor) const = 0;
};

// A set of properties, unique by name.
class CompositeValue : Common::NonCopyable {
 public:
  virtual ~CompositeValue() = default;
  // Hands the properties in the composite's order until the processor stops.
  virtual void ForEach(ItemProcessor<const Property>& processor) const = 0;
  // Hands the property of that name, if any, to the processor; true when there is one,
  // whatever the processor answers.
  virtual bool Find(const Name& name, ItemProcessor<const Property>& processor) const = 0;
  virtual PropertyEnumerator<const Property> Enumerate() const = 0;
};

class Property : Common::NonCopyable {
 public:
  virtual ~Property() = default;
  virtual const Name& GetName() const = 0;
  virtual const Unit& GetValue() const = 0;
};

// A trait never changes once made, so it has only this interface.
class Trait : Common::NonCopyable {
 public:
  virtual ~Trait() = default;
  virtual const Name& GetName() const = 0;
  virtual const Unit& GetValue() const = 0;
};

// Traits kept by name and, within one name, by value.
class Traits : Common::NonCopyable {
 public:
  virtual ~Traits() = default;
  virtual void ForEach(ItemProcessor<const Trait>& processor) const = 0;
  // Only the traits of that name, in their order.
  virtual void ForEachNamed(const Name& name, ItemProcessor<const Trait>& processor) const = 0;
};

}  // namespace Mek::View
