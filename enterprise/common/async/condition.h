// Conditions of journal statements: values evaluated when a run reaches them.
#pragma once

#include <functional>

namespace Async {

using Condition = std::function<bool()>;

Condition AlwaysTrue();
Condition AlwaysFalse();
// Holds a copy of `condition`; evaluating the negation of an empty condition throws
// std::bad_function_call.
Condition Negate(Condition condition);

}  // namespace Async
