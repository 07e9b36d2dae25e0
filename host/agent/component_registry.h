// Host side: the component registry and the components it gives out.
//
// Each id is present, missing or of another type. A present 185, 272, 273 or 527 is an object
// that answers Cast only for its interface's exact key, with an interface part that never
// starts the object. The lock manager, the connectivity provider and the object store behind
// both 272 and 273 are the stand-ins of host/agent/lock_manager.h, connectivity_provider.h
// and object_store.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "ext/include/locking/lock_manager.h"
#include "ext/include/runtime/component_registry.h"
#include "ext/include/runtime/connectivity_provider.h"
#include "ext/include/zar/object_registry.h"
#include "ext/include/zar/post_office.h"
#include "host/agent/connectivity_provider.h"
#include "host/agent/lock_manager.h"
#include "host/agent/object_store.h"

namespace HostAgent {

enum class ComponentState { kPresent, kMissing, kOtherType };

class ComponentRegistry final : public Runtime::ComponentRegistry {
 public:
  // 185, 272, 273 and 527 present, every other id missing.
  ComponentRegistry();
  ComponentRegistry(const ComponentRegistry&) = delete;
  ComponentRegistry& operator=(const ComponentRegistry&) = delete;
  ~ComponentRegistry() override;

  Common::DynamicCaster* GetComponent(std::uint32_t id) override;

  // A present id other than the four is a component of another type.
  void SetState(std::uint32_t id, ComponentState state);
  // GetComponent calls for `id` so far.
  std::size_t GetQueryCount(std::uint32_t id) const;

  ConnectivityProvider& GetConnectivityProvider();
  Zar::PostOffice& GetPostOffice();
  Zar::ObjectRegistry& GetObjectRegistry();
  // The one store that serves both, with its controls.
  ObjectStore& GetObjectStore();
  LockManager& GetLockManager();

  class Component;

 private:
  Component* Find(std::uint32_t id) const;

  mutable std::mutex mutex_;
  std::map<std::uint32_t, ComponentState> states_;
  std::map<std::uint32_t, std::size_t> queries_;
  // Made before the components that point into it and destroyed after them.
  std::unique_ptr<ObjectStore> store_;
  std::map<std::uint32_t, std::unique_ptr<Component>> components_;
  std::unique_ptr<Component> other_;
};

}  // namespace HostAgent
