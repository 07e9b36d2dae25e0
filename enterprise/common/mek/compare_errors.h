// The three-way order of error values: codes down the chains, then named fields.
#pragma once

#include <cstdint>

#include "core/common/error.h"
#include "enterprise/common/mek/view.h"

namespace Mek::Util {

// -1, 0 or 1. Messages and source locations take no part: errors that differ only there
// compare 0. All codes down both chains decide first (a chain that ends first orders
// first); then the named fields, from the deepest compared nodes back to the heads.
std::int32_t CompareErrorChains(const Common::Error& left, const Common::Error& right);

inline std::int32_t CompareErrors(const Common::Error& left, const Common::Error& right) {
  return CompareErrorChains(left, right);
}
std::int32_t CompareErrors(const View::ComplexValue<Common::Error>& left,
                           const View::ComplexValue<Common::Error>& right);

}  // namespace Mek::Util
