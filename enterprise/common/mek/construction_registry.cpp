// The process-wide registry of construction functions by type name.
#include "enterprise/common/mek/construction_registry.h"

#include "core/common/non_copyable.h"

namespace Mek {
namespace {

class ConstructionDynamicContext : Common::NonCopyable {
 public:
  virtual ~ConstructionDynamicContext() = default;
  ConstructionFunctionMap functions;
};

// Made on first use by either operation, whichever static initialiser comes first, and
// destroyed at exit.
ConstructionDynamicContext& Context() {
  static ConstructionDynamicContext context;
  return context;
}

}  // namespace

void RegisterConstructionFunction(const Common::String& typeName, ConstructionFunction function) {
  Context().functions.insert_or_assign(typeName, function);
}

ConstructionFunctionMap GetConstructionFunctions() { return Context().functions; }

}  // namespace Mek
