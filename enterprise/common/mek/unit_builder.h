// The event interface through which a tree of units is built top-down.
#pragma once

#include <cstdint>

#include "core/common/error.h"
#include "core/common/guid.h"
#include "core/common/non_copyable.h"
#include "core/common/string.h"
#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/unit_fwd.h"

// Virtual operations are declared in their slot order.
namespace Mek::Util {

// A position (the root, a property, a trait or an array item) receives one value event;
// Property and Trait open a named position below the current unit and End closes the
// innermost open position. A composite is followed by groups Property ... End and Trait
// ... End, an array by its items, each one value event with its own End; the root value
// is closed by one End. The value events come one per kind, in kind order.
class UnitBuilder : Common::NonCopyable {
 public:
  virtual ~UnitBuilder() = default;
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
  virtual void Property(const Name& name) = 0;
  virtual void Trait(const Name& name) = 0;
  virtual void End() = 0;
};

}  // namespace Mek::Util
