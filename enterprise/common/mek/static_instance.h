// A process-wide unit made on first use, such as the default unit of a record class.
#pragma once

#include <atomic>
#include <memory>

#include "core/common/non_copyable.h"
#include "enterprise/common/mek/construction.h"

namespace Mek::Util {

// Safe from any thread: concurrent first calls may each create a unit, exactly one stays
// (compare-and-swap) and the others are destroyed. The unit lives until the instance goes.
class StaticInstance : Common::NonCopyable {
 public:
  using CreationFunction = std::unique_ptr<Construction::Unit> (*)();

  explicit constexpr StaticInstance(CreationFunction create) noexcept : create_(create) {}
  virtual ~StaticInstance();

  Construction::Unit* Get();

 private:
  const CreationFunction create_;
  std::atomic<Construction::Unit*> instance_{nullptr};
};

}  // namespace Mek::Util
