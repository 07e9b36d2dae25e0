// Copies of resource-module files in a temporary directory.
#define COMMON_SOURCE_NAME "enterprise/installer/resource_temp_dir/temporary_resources"

#include "enterprise/installer/resource_temp_dir/temporary_resources.h"

#include <memory>

#include "core/common/zipopen.h"
#include "core/file/file_utils.h"
#include "enterprise/installer/resource_temp_dir/paths.h"

namespace EnterpriseInstaller {

TemporaryResources::TemporaryResources(bool removeOnDestruction)
    : TemporaryDirectory(removeOnDestruction) {}

TemporaryResources::~TemporaryResources() = default;

void TemporaryResources::ExtractZipFile(const Common::String& source,
                                        const Common::String& target) {
  const std::unique_ptr<si_file> input = Common::OpenResourceFile(source.c_str());
  if (input == nullptr || !input->GetLastError().IsSuccess()) {
    throw MakeTempLocationError(ERROR_LOCATION_AT("ExtractZipFile", __LINE__));
  }
  rio_dir& dir = GetDir();
  const std::unique_ptr<rio_file> output = dir.Create(target.c_str(), 0, nullptr);
  if (output == nullptr) throw TakeFailure(dir, ERROR_LOCATION_AT("ExtractZipFile", __LINE__));
  if (!output->GetLastError().IsSuccess()) throw TakeLastError(*output);
  Common::Error copied = SimpleCopyFile(input.get(), output.get(), kDefaultCopyChunkSize);
  if (!copied.IsSuccess()) throw copied;
}

Common::String TemporaryResources::ExtractFile(const Common::String& source,
                                               const Common::String& target) {
  ExtractZipFile(source, target);
  return GetPath() + target;
}

}  // namespace EnterpriseInstaller
