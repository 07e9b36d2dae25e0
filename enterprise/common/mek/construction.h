// Interfaces of units under construction: containers take ownership of new parts.
#pragma once

#include <cstdint>
#include <memory>

#include "enterprise/common/mek/modification.h"

// Each interface adds its operations after those of its Modification base, in slot order;
// the base overloads stay visible. Owned parts are handed over as std::unique_ptr and
// destroyed by the container when removed, replaced or when the container goes.
namespace Mek::Construction {

// The builder of a unit's value: one visit per kind, in kind order.
class UnitBuilder : Common::NonCopyable {
 public:
  virtual ~UnitBuilder() = default;
#define MEK_DECLARE_VISIT(kind, Value) virtual void Visit(Value& value) = 0;
  MEK_FOR_EACH_VALUE_INTERFACE(MEK_DECLARE_VISIT)
#undef MEK_DECLARE_VISIT
};

class Unit : public Modification::Unit {
 public:
  using Modification::Unit::Accept;
  using Modification::Unit::GetTraits;
  virtual void Accept(UnitBuilder& builder) = 0;
  virtual Traits& GetTraits() = 0;
};

class NilValue : public Modification::NilValue {};

template <typename T>
class ScalarValue : public Modification::ScalarValue<T> {};

template <typename T>
class ComplexValue : public Modification::ComplexValue<T> {};

class ArrayValue : public Modification::ArrayValue {
 public:
  using Modification::ArrayValue::At;
  using Modification::ArrayValue::Back;
  using Modification::ArrayValue::ForEach;
  using Modification::ArrayValue::Front;
  using Modification::ArrayValue::Insert;
  using Modification::ArrayValue::PushBack;
  using Modification::ArrayValue::PushFront;

  virtual void Insert(std::uint64_t index, std::unique_ptr<Unit> unit) = 0;
  virtual void Front(ItemProcessor<Unit>& processor) = 0;
  virtual void Back(ItemProcessor<Unit>& processor) = 0;
  virtual void PushBack(std::unique_ptr<Unit> unit) = 0;
  virtual void PushFront(std::unique_ptr<Unit> unit) = 0;
  virtual void At(std::uint64_t index, ItemProcessor<Unit>& processor) = 0;
  virtual void ForEach(ItemProcessor<Unit>& processor) = 0;
};

class CompositeValue : public Modification::CompositeValue {
 public:
  using Modification::CompositeValue::Enumerate;
  using Modification::CompositeValue::Find;
  using Modification::CompositeValue::ForEach;

  virtual void ForEach(ItemProcessor<Property>& processor) = 0;
  virtual bool Find(const Name& name, ItemProcessor<Property>& processor) = 0;
  // Adds the property or replaces the one of the same name.
  virtual void Set(std::unique_ptr<Property> property) = 0;
  // Destroys the property of that name, if any.
  virtual void Remove(const Name& name) = 0;
  virtual PropertyEnumerator<Property> Enumerate() = 0;
};

class Property : public Modification::Property {
 public:
  using Modification::Property::GetValue;
  // Overrides the Modification slot with the narrower type.
  Unit& GetValue() override = 0;
};

class Traits : public Modification::Traits {
 public:
  // A trait equal in name and value to one present is dropped.
  virtual void Add(std::unique_ptr<View::Trait> trait) = 0;
  // Answers how many traits were removed.
  virtual std::uint32_t Remove(const Name& name) = 0;
};

}  // namespace Mek::Construction
