// Host side: the component registry with its castable components.
#include "host/agent/component_registry.h"

#include <cstring>

#include "host/agent/connectivity_provider.h"
#include "host/agent/lock_manager.h"

namespace HostAgent {

// Answers one key. The host spells the keys itself: a misspelling on either side shows.
class ComponentRegistry::Component : public virtual Common::DynamicCaster {
 public:
  explicit Component(const char* key) : key_(key) {}

  const void* Cast(const char* name) const override {
    return name != nullptr && std::strcmp(name, key_) == 0 ? face_ : nullptr;
  }

 protected:
  // Set by the derived constructor, once the interface's part exists.
  void SetFace(const void* face) { face_ = face; }

 private:
  const char* key_;
  const void* face_ = nullptr;
};

namespace {

using Component = ComponentRegistry::Component;

// The interface follows the Component part, so its address differs from the object's. The
// implementation, when given, is the stand-in that gives the component its behaviour.
template <typename Interface, typename Implementation = Interface>
class ComponentOf : public Component, public Implementation {
 public:
  explicit ComponentOf(const char* key) : Component(key) {
    SetFace(static_cast<const Interface*>(this));
  }
};

class ConnectivityProviderImpl final
    : public ComponentOf<Runtime::ConnectivityProvider, ConnectivityProvider> {
 public:
  ConnectivityProviderImpl() : ComponentOf("PN7Runtime20ConnectivityProviderE") {}
};

// A component whose interface is a part of an object that lives elsewhere: the store, which
// serves two ids.
class PartComponent final : public Component {
 public:
  PartComponent(const char* key, const void* face) : Component(key) { SetFace(face); }
};

class LockManagerImpl final : public ComponentOf<Locking::LockManager, LockManager> {
 public:
  LockManagerImpl() : ComponentOf("PN7Locking11LockManagerE") {}
};

// What an id of another type gives: a component of an interface the plug-in never asks for.
class OtherComponent final : public Component {
 public:
  OtherComponent() : Component("PN9HostAgent14OtherComponentE") { SetFace(this); }
};

constexpr std::uint32_t kConnectivityProviderId = 185;
constexpr std::uint32_t kPostOfficeId = 272;
constexpr std::uint32_t kObjectRegistryId = 273;
constexpr std::uint32_t kLockManagerId = 527;

}  // namespace

ComponentRegistry::ComponentRegistry()
    : store_(std::make_unique<ObjectStore>()), other_(std::make_unique<OtherComponent>()) {
  components_[kConnectivityProviderId] = std::make_unique<ConnectivityProviderImpl>();
  components_[kPostOfficeId] = std::make_unique<PartComponent>(
      "PN3Zar10PostOfficeE", static_cast<const Zar::PostOffice*>(store_.get()));
  components_[kObjectRegistryId] = std::make_unique<PartComponent>(
      "PN3Zar14ObjectRegistryE", static_cast<const Zar::ObjectRegistry*>(store_.get()));
  components_[kLockManagerId] = std::make_unique<LockManagerImpl>();
  for (const auto& [id, component] : components_) states_[id] = ComponentState::kPresent;
}

ComponentRegistry::~ComponentRegistry() = default;

Common::DynamicCaster* ComponentRegistry::GetComponent(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  ++queries_[id];
  const auto state = states_.find(id);
  if (state == states_.end() || state->second == ComponentState::kMissing) return nullptr;
  if (state->second == ComponentState::kOtherType) return other_.get();
  Component* component = Find(id);
  return component ? component : other_.get();
}

void ComponentRegistry::SetState(std::uint32_t id, ComponentState state) {
  std::lock_guard lock(mutex_);
  states_[id] = state;
}

std::size_t ComponentRegistry::GetQueryCount(std::uint32_t id) const {
  std::lock_guard lock(mutex_);
  const auto found = queries_.find(id);
  return found == queries_.end() ? 0 : found->second;
}

ComponentRegistry::Component* ComponentRegistry::Find(std::uint32_t id) const {
  const auto found = components_.find(id);
  return found == components_.end() ? nullptr : found->second.get();
}

ConnectivityProvider& ComponentRegistry::GetConnectivityProvider() {
  return *dynamic_cast<ConnectivityProvider*>(Find(kConnectivityProviderId));
}

Zar::PostOffice& ComponentRegistry::GetPostOffice() { return *store_; }

Zar::ObjectRegistry& ComponentRegistry::GetObjectRegistry() { return *store_; }

ObjectStore& ComponentRegistry::GetObjectStore() { return *store_; }

LockManager& ComponentRegistry::GetLockManager() {
  return *dynamic_cast<LockManager*>(Find(kLockManagerId));
}

}  // namespace HostAgent
