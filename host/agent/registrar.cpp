// Host side: the registrar that keeps or leaves the plug-in's addons.
#include "host/agent/registrar.h"

#include <utility>

namespace HostAgent {

Registrar::Policy Registrar::KeepAll() {
  return [](std::size_t, const Core::Addon&) { return true; };
}

Registrar::Policy Registrar::LeaveAll() {
  return [](std::size_t, const Core::Addon&) { return false; };
}

Registrar::Registrar(Policy policy) : policy_(std::move(policy)) {}

Registrar::~Registrar() {
  while (!kept_.empty()) kept_.pop_back();
}

bool Registrar::AddAddon(std::unique_ptr<Core::Addon>& addon) {
  if (!addon) return false;
  const bool keep = policy_(offered_.size(), *addon);
  offered_.push_back({addon->GetName(), keep});
  if (keep) kept_.push_back(std::move(addon));
  return keep;
}

}  // namespace HostAgent
