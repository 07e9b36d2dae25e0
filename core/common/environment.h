// Environment variables read as UTF-16 text.
#pragma once

#include "core/common/string.h"

namespace Common {

// The value of the variable `name`; empty when it is unset or its value is not clean UTF-8.
String ReadEnvironmentVariable(StringView name);

}  // namespace Common
