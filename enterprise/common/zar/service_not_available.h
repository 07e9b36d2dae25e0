// The error of a store client that lacks one of its host services.
#pragma once

#include <cstdint>

#include "core/common/error.h"

namespace Zar {

inline constexpr std::uint32_t kServiceNotAvailable = 0xFC0031;

// 0xFC0031, its message naming the missing service ("PostOffice", "ObjectRegistry" or
// "UnitFactory"), located at the call site of the request that needed it. Adds nothing to
// the error value, so catching Common::Error catches it whole.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ServiceNotAvailable final : public Common::Error {
 public:
  ServiceNotAvailable(const char* service, Common::LineTag tag, const char* file,
                      const char* function, std::uint32_t line);
};
#pragma GCC diagnostic pop

}  // namespace Zar
