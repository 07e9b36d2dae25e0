// A temporary directory into which files of the plug-in's resource module are copied.
#pragma once

#include "core/common/string.h"
#include "enterprise/installer/resource_temp_dir/temporary_directory.h"

namespace EnterpriseInstaller {

class TemporaryResources : public TemporaryDirectory {
 public:
  explicit TemporaryResources(bool removeOnDestruction);
  ~TemporaryResources() override;

  // Copies the module's file `source` byte for byte into the directory as `target`. Throws
  // kTempLocationError when the module has no readable file of that name, and the directory
  // layer's error when the copy fails; a partial target stays until the directory goes.
  void ExtractZipFile(const Common::String& source, const Common::String& target);
  // The same, answering the target's full path.
  Common::String ExtractFile(const Common::String& source, const Common::String& target);
  Common::String ExtractFile(const Common::String& name) { return ExtractFile(name, name); }
};

}  // namespace EnterpriseInstaller
