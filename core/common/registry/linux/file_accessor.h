// Access to one key file: reads under a shared lock, write-backs under an exclusive lock
// through a temporary file that replaces the key file by a rename, and its removal under the
// exclusive lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/common/error.h"
#include "core/common/non_copyable.h"
#include "core/common/string.h"
#include "core/include/file/dir.h"
#include "core/include/file/file.h"

class posix_dir;

namespace Common::Registry {

// The locks are open-file-description locks on the first byte of the key file: they exclude
// every other opening of the file, in this process as in others, and last until the file
// object is closed. What is locked is always the file that stands at the key file's name at
// that moment, and only a regular file that is not a link counts as a key file.
class FileAccessor : private NonCopyable {
 public:
  virtual ~FileAccessor();
  // The key file opened for reading under a shared lock; 0x40011 when it does not exist.
  virtual Error LockShared(std::unique_ptr<ri_file>& file) = 0;
  // The key file opened for reading and writing under an exclusive lock; a missing file is
  // created empty.
  virtual Error LockExclusive(std::unique_ptr<rio_file>& file) = 0;
  // The temporary file beside the key file, new and empty; made only while the exclusive
  // lock is held.
  virtual Error CreateTemp(std::unique_ptr<ro_file>& file) = 0;
  // Renames the temporary file over the key file.
  virtual Error Replace() = 0;
  // Removes the key file under its exclusive lock, so that a write-back that holds the lock
  // has renamed its file in place before, and one that waits for it finds the name empty
  // after. A missing file is success; anything at the name that no writer writes (a link, a
  // directory) or that cannot be locked is removed without the lock.
  virtual Error Remove() = 0;
};

namespace Detail {

// The accessor over a directory object and a plain file name in it. The temporary file is
// the key file's name followed by ".tmp". A key file made by LockExclusive gets mode 0600,
// and the temporary file takes the mode of the key file it is to replace, so that a file
// that may hold a password never becomes readable to more users than before.
class CommonFileAccessor final : public FileAccessor {
 public:
  CommonFileAccessor(std::unique_ptr<rio_dir> dir, String name);

  Error LockShared(std::unique_ptr<ri_file>& file) override;
  Error LockExclusive(std::unique_ptr<rio_file>& file) override;
  Error CreateTemp(std::unique_ptr<ro_file>& file) override;
  Error Replace() override;
  Error Remove() override;

 private:
  Error MissingDir() const;

  enum class LockMode { kShared, kExclusive, kExclusiveExisting };

  // The file opened at the key file's name, locked and checked to be still the file at
  // that name; an exclusive lock opens it for writing, and kExclusive creates a missing one.
  template <typename File>
  Error OpenLocked(LockMode mode, std::unique_ptr<File>& file);

  std::unique_ptr<rio_dir> dir_;
  // `dir_` when it is a POSIX directory, which the locks need; null otherwise.
  posix_dir* posixDir_ = nullptr;
  String name_;
  String tempName_;
  // The native path of the key file; empty without a POSIX directory.
  std::string path_;
  // The mode of the key file that the exclusive lock was last taken on.
  std::uint32_t lockedMode_ = 0600;
};

// "." of `dir` as a directory object that can also write, or null.
std::unique_ptr<rio_dir> ReopenWritable(i_dir& dir);

}  // namespace Detail
}  // namespace Common::Registry
