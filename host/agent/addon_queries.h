// Host side: what the agent asks of each addon it took, as lines of a report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ext/include/core/addons/addon.h"
#include "ext/include/runtime/component_registry.h"

namespace HostAgent {

// Initializes the addon (no loader provider, the trace level), then asks it through each
// interface it answers: a factory addon for its factory, which is released again, a type
// declaration addon for its types, an option addon for a provider, its type name and
// default. Each answer is one line; a failure is a line too.
std::vector<std::string> QueryAddon(Core::Addon& addon, Runtime::ComponentRegistry* services,
                                    std::int32_t traceLevel = 2);

}  // namespace HostAgent
