// A process-wide unit made on first use.
#include "enterprise/common/mek/static_instance.h"

namespace Mek::Util {

StaticInstance::~StaticInstance() {
  std::unique_ptr<Construction::Unit> held(instance_.load(std::memory_order_acquire));
}

Construction::Unit* StaticInstance::Get() {
  if (Construction::Unit* held = instance_.load(std::memory_order_acquire)) return held;
  std::unique_ptr<Construction::Unit> made = create_();
  Construction::Unit* expected = nullptr;
  if (instance_.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
    return made.release();
  }
  // Another thread won; its unit is the one; ours goes with `made`.
  return expected;
}

}  // namespace Mek::Util
