// What a copy of installer files reports its progress to.
#pragma once

#include <cstdint>

#include "core/common/non_copyable.h"
#include "core/common/string.h"

namespace EnterpriseInstaller {

class ProgressCallback : Common::NonCopyable {
 public:
  virtual ~ProgressCallback() = default;
  virtual void Notify() = 0;
  // `percent` of the whole copy job is done; `name` is the file being copied.
  virtual void OnProgress(std::uint32_t percent, const Common::String& name) = 0;
};

}  // namespace EnterpriseInstaller
