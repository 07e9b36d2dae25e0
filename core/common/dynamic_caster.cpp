// The cast table behind Common::DynamicCaster.
#include "core/common/dynamic_caster.h"

namespace Common {

const void* DynamicCasterImpl::Cast(const char* name) const {
  if (name == nullptr) return nullptr;
  const auto found = table_.find(std::string(name));
  return found == table_.end() ? nullptr : found->second;
}

void DynamicCasterImpl::RegisterInterface(const std::string& name, const void* pointer) {
  table_.insert_or_assign(name, pointer);
}

}  // namespace Common
