// The exception type of the plain-object model and the field list of its own errors.
#pragma once

#include <utility>

#include "core/common/error.h"
#include "core/common/trace_level_error.h"

namespace Mek {

// A Common::Error of facility 0xFA with a type of its own and nothing added, so that a
// handler for Common::Error also catches it. The destructor stays non-virtual as in the
// base, whose virtual table the host defines.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ModuleError : public Common::Error {
 public:
  explicit ModuleError(const Common::Error& error) noexcept : Common::Error(error) {}
  explicit ModuleError(Common::Error&& error) noexcept : Common::Error(std::move(error)) {}
};
#pragma GCC diagnostic pop

static_assert(sizeof(ModuleError) == sizeof(Common::Error));

}  // namespace Mek
