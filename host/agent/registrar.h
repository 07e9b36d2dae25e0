// Host side: the registrar that receives the plug-in's addons.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ext/include/core/addons/addon_registrar.h"

namespace HostAgent {

// What the registrar did with one offered addon, in the order of the offers.
struct OfferedAddon {
  std::string name;
  bool kept;
};

// Keeps or leaves each offered addon as its policy says; a kept addon lives until the
// registrar is destroyed, the last kept first.
class Registrar final : public Core::AddonRegistrar {
 public:
  // Answers whether to keep the addon, given its position among the offers (0 for the
  // first). A policy may throw, as a host's registration can fail.
  using Policy = std::function<bool(std::size_t index, const Core::Addon& addon)>;

  static Policy KeepAll();
  static Policy LeaveAll();

  explicit Registrar(Policy policy = KeepAll());
  Registrar(const Registrar&) = delete;
  Registrar& operator=(const Registrar&) = delete;
  ~Registrar();

  bool AddAddon(std::unique_ptr<Core::Addon>& addon) override;

  const std::vector<OfferedAddon>& GetOffered() const { return offered_; }
  const std::vector<std::unique_ptr<Core::Addon>>& GetKept() const { return kept_; }

 private:
  Policy policy_;
  std::vector<OfferedAddon> offered_;
  std::vector<std::unique_ptr<Core::Addon>> kept_;
};

}  // namespace HostAgent
