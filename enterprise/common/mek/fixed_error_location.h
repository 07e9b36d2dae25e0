// The source location of an error whose line tag grows from a base fixed for its file.
#pragma once

#include "core/common/error.h"

// Like ERROR_LOCATION_AT, but the line tag is `base` + `line` rather than the hash of the
// file's path: files whose tags are part of their contract keep them whatever path or
// name the file is built under.
#define MEK_ERROR_LOCATION_FROM(base, function, line) \
  static_cast<::Common::LineTag>(base) + (line), __FILE__, function, line
