// Conditions of journal statements: values evaluated when a run reaches them.
#include "enterprise/common/async/condition.h"

#include <utility>

namespace Async {

Condition AlwaysTrue() {
  return [] { return true; };
}

Condition AlwaysFalse() {
  return [] { return false; };
}

Condition Negate(Condition condition) {
  return [condition = std::move(condition)] { return !condition(); };
}

}  // namespace Async
