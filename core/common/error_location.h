// Error locations whose line tags stand on a base fixed for the source file.
#pragma once

#include "core/common/error.h"

// The location of an error made here, its line tag `base` plus the line. For files whose
// tags are part of their contract, so that they do not follow the file's path.
#define ERROR_LOCATION_FROM_BASE(base) \
  static_cast<::Common::LineTag>(base) + __LINE__, __FILE__, __func__, __LINE__

// The same with a fixed function name and line.
#define ERROR_LOCATION_FROM_BASE_AT(base, function, line) \
  static_cast<::Common::LineTag>(base) + (line), __FILE__, function, line
