// Names of the host's components by id, and the errors for a component that is missing or
// of another type.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/common/error.h"

namespace Runtime {

// Ids of the components this plug-in knows a name for, in id order.
using ComponentNames = std::map<std::uint32_t, std::string_view>;

// The table, made on first use and read-only afterwards.
const ComponentNames& GetComponentNames();

// The name of the component `id`; empty when the table has none.
std::string GetComponentName(std::uint32_t id);

// 0xAC0002; the message names the component, or gives its id as a decimal number.
Common::Error MakeNotFoundError(std::uint32_t id);
// 0x17E0019; the message names the component (or its id) and the expected type.
Common::Error MakeBadCastError(std::uint32_t id, const char* typeName);

inline constexpr std::uint32_t kComponentNotFound = 0xAC0002;
inline constexpr std::uint32_t kComponentBadCast = 0x17E0019;

}  // namespace Runtime
