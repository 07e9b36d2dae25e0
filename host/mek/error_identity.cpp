// Host side: the type identity of Common::Error (its type information and virtual table).
#include "core/common/error.h"

namespace Common {

void Error::DummyVirtualMethod() {}

}  // namespace Common
