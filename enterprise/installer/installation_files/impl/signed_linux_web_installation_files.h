// Installer files on an HTTP(S) server that are accepted only with a verified signed tail.
#pragma once

#include "enterprise/installer/installation_files/impl/web_installation_files.h"

namespace EnterpriseInstaller {

class SignedLinuxWebInstallationFiles final : public WebInstallationFiles {
 public:
  using WebInstallationFiles::WebInstallationFiles;

  // The whole file through ranged reads, blocks of 65536 bytes, without resume or progress;
  // the failure of the copy or of the signature check, empty when the tail verified.
  Common::Error CopyToFile(const Common::String& name, o_file& target) override;
};

}  // namespace EnterpriseInstaller
