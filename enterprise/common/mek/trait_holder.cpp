// The in-memory trait.
#define COMMON_SOURCE_NAME "enterprise/common/mek/trait_holder"

#include "enterprise/common/mek/trait_holder.h"

#include <utility>

#include "enterprise/common/mek/holder_errors.h"

namespace Mek {

TraitHolder::TraitHolder(const Name& name, std::unique_ptr<Construction::Unit> value)
    : name_(name), value_(std::move(value)) {
  // Tests the member, because the parameter is already empty after the move; passing this check
  // lets GetValue dereference without a test of its own.
  if (!value_) Detail::ThrowNullValueError(ERROR_LOCATION_AT("TraitHolder", 37));
}

}  // namespace Mek
