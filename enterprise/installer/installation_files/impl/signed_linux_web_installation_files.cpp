// Installer files on an HTTP(S) server that are accepted only with a verified signed tail.
#include "enterprise/installer/installation_files/impl/signed_linux_web_installation_files.h"

#include "tarnix/boot/bootstrap/signcheck/installer_signatures.h"

namespace EnterpriseInstaller {

Common::Error SignedLinuxWebInstallationFiles::CopyToFile(const Common::String& name,
                                                          o_file& target) {
  const std::unique_ptr<ri_file> source = OpenFile(name);
  return Tarnix::Bootstrap::CopyVerifiedInstaller(*source, target);
}

}  // namespace EnterpriseInstaller
