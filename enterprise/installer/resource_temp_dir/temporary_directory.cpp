// Temporary directories: creation under a fresh name and removal of the whole tree.
#define COMMON_SOURCE_NAME "enterprise/installer/resource_temp_dir/temporary_directory"

#include "enterprise/installer/resource_temp_dir/temporary_directory.h"

#include "core/file/file_utils.h"
#include "enterprise/installer/resource_temp_dir/paths.h"

namespace EnterpriseInstaller {

TemporaryDirectory::TemporaryDirectory(bool removeOnDestruction)
    : dir_(Detail::PrepareUniqueLocation(&GenerateTempName)),
      removeOnDestruction_(removeOnDestruction) {}

TemporaryDirectory::~TemporaryDirectory() {
  if (removeOnDestruction_) static_cast<void>(RemoveDirTree(*dir_, false));
}

Common::String TemporaryDirectory::GetPath() const {
  const char16_t* path = dir_->GetDirPath();
  Common::String text = path != nullptr ? path : u"";
  const char16_t separator = dir_->GetPathSeparator();
  if (text.empty() || text.back() != separator) text += separator;
  return text;
}

}  // namespace EnterpriseInstaller
