// Certificate authorities of the resource module in a temporary directory.
#define COMMON_SOURCE_NAME "enterprise/installer/resource_temp_dir/temporary_certificate_storage"

#include "enterprise/installer/resource_temp_dir/temporary_certificate_storage.h"

#include <vector>

#include "core/common/string_utils.h"
#include "core/common/xml_resource.h"
#include "enterprise/installer/resource_temp_dir/paths.h"

namespace EnterpriseInstaller {
namespace {

constexpr char16_t kCertBundle[] = u"cert_bundle.pem";

void ExtractNumberedCertificates(TemporaryResources& resources) {
  std::uint32_t count = 0;
  if (const char16_t* text = Common::GetResourceXmlString("number_of_certificates")) {
    Common::ParseUInt32(text, count);
  }
  for (std::uint32_t i = 1; i <= count; ++i) {
    const std::string key =
        Common::SubstituteArgs(std::string("certificate_{0}_name"), {std::to_string(i)});
    const char16_t* name = Common::GetResourceXmlString(key.c_str());
    // A list that names more certificates than it has would give an incomplete directory.
    if (name == nullptr) {
      throw MakeTempLocationError(ERROR_LOCATION_AT("TemporaryCertificateStorage", __LINE__));
    }
    resources.ExtractFile(name);
  }
}

}  // namespace

TemporaryCertificateStorage::TemporaryCertificateStorage(std::int32_t mode)
    : mode_(mode), resources_(std::make_unique<TemporaryResources>(true)) {
  // A throw here destroys the resources, and with them the directory.
  if (mode_ == 0) {
    resources_->ExtractFile(kCertBundle);
  } else {
    ExtractNumberedCertificates(*resources_);
  }
}

TemporaryCertificateStorage::~TemporaryCertificateStorage() = default;

std::string TemporaryCertificateStorage::GetPath() const {
  Common::String path = resources_->GetPath();
  if (mode_ == 0) path += kCertBundle;
  std::string narrow;
  Common::ConvertUtf16ToUtf8(narrow, path.c_str());
  return narrow;
}

}  // namespace EnterpriseInstaller
