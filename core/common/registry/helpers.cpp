// The error of the typed registry reads, located where the reads are declared.
#define COMMON_SOURCE_NAME "core/include/common/registry/helpers"

#include "core/include/common/registry/helpers.h"

#include "core/common/registry/linux/registry_error.h"

namespace Common::Detail {

Error MakeWrongValueTypeError() noexcept {
  return Registry::Detail::MakeRegistryError(kRegistryWrongValueType,
                                             ERROR_LOCATION_AT("RegistryReadValue", __LINE__));
}

}  // namespace Common::Detail
