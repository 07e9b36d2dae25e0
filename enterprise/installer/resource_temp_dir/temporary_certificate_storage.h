// The trusted certificate authorities of the resource module, copied out for libcurl.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/common/non_copyable.h"
#include "enterprise/installer/resource_temp_dir/temporary_resources.h"

namespace EnterpriseInstaller {

// Mode 0 copies the bundle "cert_bundle.pem"; any other mode copies the files that
// "resource.xml" lists under "number_of_certificates" and "certificate_<i>_name". The
// directory goes with the object; a failed copy throws and leaves no directory.
class TemporaryCertificateStorage : Common::NonCopyable {
 public:
  explicit TemporaryCertificateStorage(std::int32_t mode);
  ~TemporaryCertificateStorage();

  // UTF-8: the bundle file in mode 0 (a CA file), else the directory (a CA directory).
  std::string GetPath() const;

 private:
  std::int32_t mode_;
  std::unique_ptr<TemporaryResources> resources_;
};

}  // namespace EnterpriseInstaller
