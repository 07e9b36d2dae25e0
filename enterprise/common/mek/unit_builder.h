// The event interface through which a tree of units is built top-down.
#pragma once

#include <cstdint>

#include "core/common/error.h"
#include "core/common/guid.h"
#include "core/common/non_copyable.h"
#include "core/common/string.h"
#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/unit_fwd.h"

// The value events that carry a value, in kind order: X(event, parameter type, the unit
// factory's operation for the kind). Nil comes before them, Array and Composite after;
// classes that answer every event are written over this list so that their operations keep
// the order of the kinds.
#define MEK_FOR_EACH_VALUE_EVENT(X)                \
  X(Boolean, bool, CreateBoolean)                  \
  X(Byte, std::uint8_t, CreateByte)                \
  X(SByte, std::int8_t, CreateSByte)               \
  X(Word, std::uint16_t, CreateWord)               \
  X(SWord, std::int16_t, CreateSWord)              \
  X(DWord, std::uint32_t, CreateDword)             \
  X(SDWord, std::int32_t, CreateSDword)            \
  X(QWord, std::uint64_t, CreateQword)             \
  X(SQWord, std::int64_t, CreateSQword)            \
  X(Double, double, CreateDouble)                  \
  X(Blob, const ::Mek::Blob&, CreateBlob)          \
  X(Guid, const ::Common::Guid&, CreateGuid)       \
  X(String, const ::Common::String&, CreateString) \
  X(Error, const ::Common::Error&, CreateError)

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
#define MEK_DECLARE_EVENT(Event, Parameter, Create) virtual void Event(Parameter value) = 0;
  MEK_FOR_EACH_VALUE_EVENT(MEK_DECLARE_EVENT)
#undef MEK_DECLARE_EVENT
  virtual void Array() = 0;
  virtual void Composite() = 0;
  virtual void Property(const Name& name) = 0;
  virtual void Trait(const Name& name) = 0;
  virtual void End() = 0;
};

}  // namespace Mek::Util
