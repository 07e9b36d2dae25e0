// The module's load function for the tests of LoadAddons: each test says what it does.
#pragma once

#include <functional>

#include "ext/include/core/addons/addon_registrar.h"

namespace AddonTest {

// What the next LoadModuleAddons calls do; empty: nothing.
void SetModule(std::function<void(Core::AddonRegistrar&)> module);
// LoadModuleAddons calls so far.
int GetModuleRuns();

}  // namespace AddonTest
