// The progress callback of copies that report to nobody.
#pragma once

#include "enterprise/installer/installation_files/impl/progress_callback.h"

namespace EnterpriseInstaller {

class NullProgressCallback final : public ProgressCallback {
 public:
  void Notify() override {}
  void OnProgress(std::uint32_t, const Common::String&) override {}
};

}  // namespace EnterpriseInstaller
