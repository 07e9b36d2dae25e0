// A directory of its own under the default temporary path, removed with its contents at the end.
#pragma once

#include <memory>

#include "core/common/non_copyable.h"
#include "core/common/string.h"
#include "core/include/file/dir.h"

namespace EnterpriseInstaller {

// Made under a new GUID name in "/var/lib/<company>/Temp/" with mode 0700; a name that
// exists already is replaced by another GUID. The constructor throws when no directory
// could be made.
class TemporaryDirectory : Common::NonCopyable {
 public:
  explicit TemporaryDirectory(bool removeOnDestruction);
  // With removal on, the directory and everything in it go; failures are ignored.
  virtual ~TemporaryDirectory();

  // The directory's path with its separator at the end.
  Common::String GetPath() const;
  rio_dir& GetDir() const noexcept { return *dir_; }

 private:
  std::unique_ptr<rio_dir> dir_;
  bool removeOnDestruction_;
};

}  // namespace EnterpriseInstaller
