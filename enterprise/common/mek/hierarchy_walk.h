// The walk of a unit tree as a flat stream of events, in an order a guide chooses.
#pragma once

#include <cstdint>

#include "core/common/error.h"
#include "core/common/guid.h"
#include "core/common/non_copyable.h"
#include "core/common/string.h"
#include "enterprise/common/mek/view.h"

// Virtual operations are declared in their slot order.
namespace Mek::Util {

// The receiver of the events. Every nested unit (an item, a property's value, a trait's
// value) comes between BeginUnit and EndUnit, after the Property or Trait event that names
// it; the root gets no BeginUnit or EndUnit. Each unit gives one value event, of its kind.
class UnitWalker : Common::NonCopyable {
 public:
  virtual ~UnitWalker() = default;
  virtual void BeginUnit() = 0;
  virtual void EndUnit() = 0;
  virtual void Property(const Name& name) = 0;
  virtual void Trait(const Name& name) = 0;
  // One event per value kind, in kind order.
  virtual void Nil() = 0;
  virtual void Boolean(bool value) = 0;
  virtual void Byte(std::uint8_t value) = 0;
  virtual void SByte(std::int8_t value) = 0;
  virtual void Word(std::uint16_t value) = 0;
  virtual void SWord(std::int16_t value) = 0;
  virtual void DWord(std::uint32_t value) = 0;
  virtual void SDWord(std::int32_t value) = 0;
  virtual void QWord(std::uint64_t value) = 0;
  virtual void SQWord(std::int64_t value) = 0;
  virtual void Double(double value) = 0;
  virtual void Blob(const ::Mek::Blob& value) = 0;
  virtual void Guid(const Common::Guid& value) = 0;
  virtual void String(const Common::String& value) = 0;
  virtual void Error(const Common::Error& value) = 0;
  virtual void Array() = 0;
  virtual void Composite() = 0;
};

// One unit where the walk can go into its value or its traits.
class TraitValueCrossroad : Common::NonCopyable {
 public:
  virtual ~TraitValueCrossroad() = default;
  // The value event; with `descend`, then the items of an array or the properties of a
  // composite.
  virtual void WalkValue(bool descend) = 0;
  // Each trait's name and value.
  virtual void WalkTraits() = 0;
};

// Decides, at every unit, what of it is walked and in which order.
class TraitValueGuide : Common::NonCopyable {
 public:
  virtual ~TraitValueGuide() = default;
  virtual void Choose(TraitValueCrossroad& crossroad) = 0;
};

// The value and everything inside it, then the unit's own traits.
class WalkValueFirstGuide final : public TraitValueGuide {
 public:
  void Choose(TraitValueCrossroad& crossroad) override {
    crossroad.WalkValue(true);
    crossroad.WalkTraits();
  }
};

inline WalkValueFirstGuide MakeWalkValueFirstGuide() { return WalkValueFirstGuide(); }

// Whatever the guide, the walker or a unit throws passes through.
void WalkHierarchy(const View::Unit& root, TraitValueGuide& guide, UnitWalker& walker);

}  // namespace Mek::Util
