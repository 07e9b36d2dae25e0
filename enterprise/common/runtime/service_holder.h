// The host's services of a command or factory, found by component id and cast to the
// interface the plug-in expects.
//
// A Runtime::ServiceHolder is made from the component registry that the host passes and
// is copied freely; it keeps nothing but the borrowed registry, so every call asks the host
// again. A component that is missing or of another type is thrown as a Common::Error whose
// message names it (Runtime::MakeNotFoundError, Runtime::MakeBadCastError).
#pragma once

#include <cstdint>

#include "enterprise/common/mek/unit_fwd.h"
#include "ext/include/runtime/component_registry.h"

namespace Zar {
class PostOffice;
class ObjectRegistry;
}  // namespace Zar

namespace Runtime {

// The components the plug-in uses: id, cast key (the ABI's name of a pointer to the
// interface) and the type name that a wrong-type error gives.
inline constexpr std::uint32_t kConnectivityProviderId = 185;
inline constexpr char kConnectivityProviderKey[] = "PN7Runtime20ConnectivityProviderE";
inline constexpr char kConnectivityProviderType[] = "N7Runtime20ConnectivityProviderE";
inline constexpr std::uint32_t kPostOfficeId = 272;
inline constexpr char kPostOfficeKey[] = "PN3Zar10PostOfficeE";
inline constexpr std::uint32_t kObjectRegistryId = 273;
inline constexpr char kObjectRegistryKey[] = "PN3Zar14ObjectRegistryE";
inline constexpr std::uint32_t kLockManagerId = 527;
inline constexpr char kLockManagerKey[] = "PN7Locking11LockManagerE";
inline constexpr char kLockManagerType[] = "N7Locking11LockManagerE";

// The errors of the object store's two components, which carry no component name.
inline constexpr std::uint32_t kPostOfficeNotAvailable = 0x17E000B;
inline constexpr std::uint32_t kObjectRegistryNotAvailable = 0x17E000E;

class ServiceHolder {
 public:
  explicit ServiceHolder(ComponentRegistry* registry) : registry_(registry) {}

  // Component 272, or 0x17E000B when it is missing or of another type.
  Zar::PostOffice* GetPostOffice() const;
  // Component 273, or 0x17E000E when it is missing or of another type.
  Zar::ObjectRegistry* GetObjectRegistry() const;
  // The host's factory of units exchanged with it; the registry is not asked.
  const Mek::Construction::UnitFactory* GetUnitFactory() const;
  bool HasComponent(std::uint32_t id) const;

  // Component `id` cast by `castKey`; a missing one throws MakeNotFoundError, one of
  // another type MakeBadCastError naming `typeName`.
  template <typename Interface>
  Interface* GetService(std::uint32_t id, const char* castKey, const char* typeName) const {
    return static_cast<Interface*>(FindService(id, castKey, typeName));
  }

 private:
  // The host's components are changed through what Cast finds, so its answer is taken as
  // a pointer to a mutable interface.
  void* Cast(std::uint32_t id, const char* castKey) const;
  void* FindService(std::uint32_t id, const char* castKey, const char* typeName) const;

  ComponentRegistry* registry_;
};

}  // namespace Runtime
