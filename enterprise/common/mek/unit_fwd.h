// Declarations of the unit interfaces of the three layers and the list of value types.
#pragma once

#include <cstdint>
#include <vector>

#include "core/common/error.h"
#include "core/common/guid.h"
#include "core/common/string.h"
#include "enterprise/common/mek/value_kind.h"

namespace Mek {

// The value held by a unit of kind "blob".
using Blob = std::vector<unsigned char>;

class Name;
template <typename Item>
class ItemProcessor;
template <typename Item>
struct PropertyEnumerator;

// Each layer declares the same set of interfaces; each later layer derives from the one
// before: View (read), Modification (change values in place), Construction (build).
#define MEK_DECLARE_LAYER_INTERFACES() \
  class Unit;                          \
  class NilValue;                      \
  template <typename T>                \
  class ScalarValue;                   \
  template <typename T>                \
  class ComplexValue;                  \
  class ArrayValue;                    \
  class CompositeValue;                \
  class Property;                      \
  class Traits

namespace View {
MEK_DECLARE_LAYER_INTERFACES();
class Trait;
class UnitReader;
}  // namespace View

namespace Modification {
MEK_DECLARE_LAYER_INTERFACES();
class UnitWriter;
}  // namespace Modification

namespace Construction {
MEK_DECLARE_LAYER_INTERFACES();
class UnitBuilder;
class UnitFactory;
}  // namespace Construction

#undef MEK_DECLARE_LAYER_INTERFACES

// The value interface of every kind, in kind order: X(kind, interface). Expanded inside a
// layer's namespace, the interface names resolve to that layer's interfaces; visitors and
// adaptors are written over this list so that their visits keep the order of the kinds.
#define MEK_FOR_EACH_VALUE_INTERFACE(X)             \
  X(::Mek::kNil, NilValue)                          \
  X(::Mek::kBoolean, ScalarValue<bool>)             \
  X(::Mek::kByte, ScalarValue<std::uint8_t>)        \
  X(::Mek::kSByte, ScalarValue<std::int8_t>)        \
  X(::Mek::kWord, ScalarValue<std::uint16_t>)       \
  X(::Mek::kSWord, ScalarValue<std::int16_t>)       \
  X(::Mek::kDword, ScalarValue<std::uint32_t>)      \
  X(::Mek::kSDword, ScalarValue<std::int32_t>)      \
  X(::Mek::kQword, ScalarValue<std::uint64_t>)      \
  X(::Mek::kSQword, ScalarValue<std::int64_t>)      \
  X(::Mek::kDouble, ScalarValue<double>)            \
  X(::Mek::kBlob, ComplexValue<::Mek::Blob>)        \
  X(::Mek::kGuid, ComplexValue<::Common::Guid>)     \
  X(::Mek::kString, ComplexValue<::Common::String>) \
  X(::Mek::kError, ComplexValue<::Common::Error>)   \
  X(::Mek::kArray, ArrayValue)                      \
  X(::Mek::kComposite, CompositeValue)

}  // namespace Mek
