// The cast of an object to one of its interfaces by the type name of a pointer to it.
#include "core/common/dynamic_caster.h"

#include <string_view>
#include <utility>

namespace Common {

const void* DynamicCasterImpl::Cast(const char* name) const {
  if (!name) return nullptr;
  const auto entry = interfaces_.find(std::string_view(name));
  return entry == interfaces_.end() ? nullptr : entry->second;
}

void DynamicCasterImpl::RegisterInterface(std::string name, const void* address) {
  interfaces_.insert_or_assign(std::move(name), address);
}

}  // namespace Common
