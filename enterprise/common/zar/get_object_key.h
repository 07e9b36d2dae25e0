// The key of a stored object: the part of it marked "PrimaryKey".
#pragma once

#include <cstdint>

#include "core/common/error.h"
#include "enterprise/common/mek/unit_fwd.h"

namespace Zar {

inline constexpr std::uint32_t kObjectKeyNotFound = 0xFC000A;

// 0xFC000A with the field "TraceLevel" = 1: the object has no part marked "PrimaryKey".
// Adds nothing to the error value, so catching Common::Error catches it whole.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ObjectKeyNotFound final : public Common::Error {
 public:
  ObjectKeyNotFound(Common::LineTag tag, const char* file, const char* function,
                    std::uint32_t line);
};
#pragma GCC diagnostic pop

// The shallowest unit that carries "PrimaryKey", the first in enumeration order within a
// depth; traits are not searched. A nil-valued "PrimaryKey" makes the carrying unit the key,
// any other value names that value as the key. The result points into `object` and is valid
// as long as it is. Throws ObjectKeyNotFound when no unit is marked.
const Mek::View::Unit& GetObjectKey(const Mek::View::Unit& object);

}  // namespace Zar
