// A set of installer files below one place, copied by name into local directories.
#pragma once

#include <cstdint>
#include <memory>

#include "core/common/error.h"
#include "core/common/non_copyable.h"
#include "core/common/string.h"
#include "core/common/unix/event.h"
#include "core/include/file/dir.h"
#include "core/include/file/file.h"
#include "enterprise/installer/installation_files/impl/progress_callback.h"

namespace EnterpriseInstaller {

class InstallationFiles : Common::NonCopyable {
 public:
  virtual ~InstallationFiles() = default;

  // A new file that reads the named source file.
  virtual std::unique_ptr<ri_file> OpenFile(const Common::String& name) = 0;
  // Copies the named file into `directory` (the object's own directory when null) and
  // answers the written file's full path.
  virtual Common::String Extract(const Common::String& name, rio_dir* directory) = 0;
  // Copies the named file into `directory`, resuming a shorter copy there; `done` counts
  // the bytes of the whole job of `total` bytes.
  virtual void CopyTo(ProgressCallback& callback, const Common::String& name, rio_dir& directory,
                      std::int64_t total, std::uint64_t& done, Common::Event& cancel) = 0;
  virtual std::uint32_t FirstFixedValue() { return 0; }
  virtual std::uint32_t SecondFixedValue() { return 4; }
  virtual Common::String GetUrl(const Common::String& name) = 0;
  // Copies the named file into the open `target`; empty on success.
  virtual Common::Error CopyToFile(const Common::String& name, o_file& target) = 0;
};

}  // namespace EnterpriseInstaller
