// What a throw of something other than a Common::Error stands for at a host boundary.
#pragma once

#include "core/common/error.h"

namespace Vex {

// Inside a catch handler only: std::bad_alloc is the out-of-memory error, another
// std::exception its text, anything else an unknown exception; `function` names the
// boundary operation. The unwinding of a cancelled thread goes on.
Common::Error DescribeForeignException(const char* function);

// Inside a catch handler only: 0x1350016 naming the addon operation `function`, with
// DescribeForeignException as sub-error; for operations that have no error of their own.
Common::Error ForeignExceptionAsFailure(const char* function);

}  // namespace Vex
