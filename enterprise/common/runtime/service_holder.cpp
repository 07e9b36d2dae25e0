// Lookup of the host's components for a command or factory.
#define COMMON_SOURCE_NAME "enterprise/common/runtime/service_holder"

#include "enterprise/common/runtime/service_holder.h"

#include "core/common/localized_text.h"
#include "enterprise/common/mek/view_unit_factory.h"
#include "enterprise/common/runtime/component_registry.h"

namespace Runtime {

void* ServiceHolder::Cast(std::uint32_t id, const char* castKey) const {
  Common::DynamicCaster* component = registry_ ? registry_->GetComponent(id) : nullptr;
  return component ? const_cast<void*>(component->Cast(castKey)) : nullptr;
}

Zar::PostOffice* ServiceHolder::GetPostOffice() const {
  if (void* found = Cast(kPostOfficeId, kPostOfficeKey))
    return static_cast<Zar::PostOffice*>(found);
  throw Common::Error(kPostOfficeNotAvailable,
                      Common::GetLocalizedText(Common::MessageKey::RuntimePostOfficeNotAvailable),
                      ERROR_LOCATION);
}

Zar::ObjectRegistry* ServiceHolder::GetObjectRegistry() const {
  if (void* found = Cast(kObjectRegistryId, kObjectRegistryKey)) {
    return static_cast<Zar::ObjectRegistry*>(found);
  }
  throw Common::Error(
      kObjectRegistryNotAvailable,
      Common::GetLocalizedText(Common::MessageKey::RuntimeObjectRegistryNotAvailable),
      ERROR_LOCATION);
}

const Mek::Construction::UnitFactory* ServiceHolder::GetUnitFactory() const {
  return Mek::GetViewUnitFactory();
}

bool ServiceHolder::HasComponent(std::uint32_t id) const {
  return registry_ != nullptr && registry_->GetComponent(id) != nullptr;
}

// The host is asked a second time to tell a missing component from one of another type.
void* ServiceHolder::FindService(std::uint32_t id, const char* castKey,
                                 const char* typeName) const {
  if (void* found = Cast(id, castKey)) return found;
  if (HasComponent(id)) throw MakeBadCastError(id, typeName);
  throw MakeNotFoundError(id);
}

}  // namespace Runtime
