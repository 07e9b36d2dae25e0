// Interfaces of units whose values change in place; items are added as copies.
#pragma once

#include <cstdint>

#include "enterprise/common/mek/view.h"

// Each interface adds its operations after those of its View base, in slot order; the
// base overloads stay visible.
namespace Mek::Modification {

// The writer of a unit's value: one visit per kind, in kind order.
class UnitWriter : Common::NonCopyable {
 public:
  virtual ~UnitWriter() = default;
#define MEK_DECLARE_VISIT(kind, Value) virtual void Visit(Value& value) = 0;
  MEK_FOR_EACH_VALUE_INTERFACE(MEK_DECLARE_VISIT)
#undef MEK_DECLARE_VISIT
};

// A unit whose value can be changed; its traits are changed only through Construction.
class Unit : public View::Unit {
 public:
  using View::Unit::Accept;
  virtual void Accept(UnitWriter& writer) = 0;
};

class NilValue : public View::NilValue {};

template <typename T>
class ScalarValue : public View::ScalarValue<T> {
 public:
  virtual void Set(T value) = 0;
};

template <typename T>
class ComplexValue : public View::ComplexValue<T> {
 public:
  virtual void Set(const T& value) = 0;
};

// Items given as View units are stored as deep copies; the caller keeps its unit.
class ArrayValue : public View::ArrayValue {
 public:
  using View::ArrayValue::At;
  using View::ArrayValue::Back;
  using View::ArrayValue::ForEach;
  using View::ArrayValue::Front;

  // Destroys all items.
  virtual void Clear() = 0;
  // Inserts before position `index`; index = size appends.
  virtual void Insert(std::uint64_t index, const View::Unit& unit) = 0;
  virtual void Remove(std::uint64_t index) = 0;
  virtual void Front(ItemProcessor<Unit>& processor) = 0;
  virtual void Back(ItemProcessor<Unit>& processor) = 0;
  virtual void PushBack(const View::Unit& unit) = 0;
  virtual void PushFront(const View::Unit& unit) = 0;
  virtual void PopBack() = 0;
  virtual void PopFront() = 0;
  virtual void At(std::uint64_t index, ItemProcessor<Unit>& processor) = 0;
  virtual void ForEach(ItemProcessor<Unit>& processor) = 0;
};

class CompositeValue : public View::CompositeValue {
 public:
  using View::CompositeValue::Find;
  using View::CompositeValue::ForEach;

  virtual void ForEach(ItemProcessor<Property>& processor) = 0;
  virtual bool Find(const Name& name, ItemProcessor<Property>& processor) = 0;
};

class Property : public View::Property {
 public:
  using View::Property::GetValue;
  virtual Unit& GetValue() = 0;
};

class Traits : public View::Traits {};

}  // namespace Mek::Modification
