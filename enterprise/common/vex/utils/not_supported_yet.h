// The error of an operation that the command layer answers but does not carry out.
#pragma once

#include <cstdint>

#include "core/common/error.h"

namespace Vex {

inline constexpr std::uint32_t kNotSupportedYet = 0x1350002;

// Made afresh on every call: 0x1350002 with its localized text, from "NotSupportedYet".
Common::Error MakeNotSupportedYetError();

}  // namespace Vex
