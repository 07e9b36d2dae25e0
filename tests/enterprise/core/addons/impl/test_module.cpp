// The module's load function that the tests of LoadAddons link in place of the module's.
#include "tests/enterprise/core/addons/impl/test_module.h"

#include <utility>

#include "enterprise/core/addons/impl/module.h"

namespace AddonTest {
namespace {

std::function<void(Core::AddonRegistrar&)>& Module() {
  static std::function<void(Core::AddonRegistrar&)> module;
  return module;
}

int g_runs = 0;

}  // namespace

void SetModule(std::function<void(Core::AddonRegistrar&)> module) { Module() = std::move(module); }
int GetModuleRuns() { return g_runs; }

}  // namespace AddonTest

void LoadModuleAddons(Core::Module&, Core::AddonRegistrar& registrar) {
  ++AddonTest::g_runs;
  if (AddonTest::Module()) AddonTest::Module()(registrar);
}
