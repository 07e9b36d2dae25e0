// Access to one key file: opening under open-file-description locks, the temporary file and
// the rename.
#define COMMON_SOURCE_NAME "core/common/registry/linux/reg_linux"
#define COMMON_SOURCE_TAG_BASE 0xBEFA0C355E280000ULL

#include "core/common/registry/linux/file_accessor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/common/module_path.h"
#include "core/file/unix/native_name.h"
#include "core/file/unix/posix_dir.h"
#include "core/file/unix/posix_error.h"
#include "core/include/file/file_error.h"

namespace Common::Registry {

FileAccessor::~FileAccessor() = default;

namespace Detail {
namespace {

constexpr std::uint32_t kNewKeyFileMode = 0600;
constexpr std::uint32_t kModeBits = 07777;
// Opening with manual locking takes no lock at the open; the locks are taken here.
constexpr std::uint32_t kManualLocking = 1;
// Every further attempt means that another writer replaced or removed the file in between;
// the bound only keeps a file that is swapped without end from holding the caller forever.
constexpr int kMaxAttempts = 1000;

Error NotAKeyFile(const std::string& path, int line) {
  return MakePathError(ToCode(FileErrorCode::OpenFailed),
                       GetFileErrorMessage(FileErrorCode::OpenFailed), path.c_str(),
                       ERROR_LOCATION_AT("Open", line));
}

// The lock on the first byte. Open-file-description locks, not the host's record locks:
// those belong to the process, so two openings in one process would not exclude each other
// and closing any descriptor of the file would drop them. 0 or the errno of the refusal.
int LockFirstByte(int fd, bool exclusive) {
  struct flock record {};
  record.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
  record.l_whence = SEEK_SET;
  record.l_start = 0;
  record.l_len = 1;
  while (fcntl(fd, F_OFD_SETLKW, &record) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::unique_ptr<rio_dir> ReopenWritable(i_dir& dir) {
  std::unique_ptr<i_dir> reopened = dir.OpenDir(u".");
  if (auto* writable = dynamic_cast<rio_dir*>(reopened.get())) {
    reopened.release();
    return std::unique_ptr<rio_dir>(writable);
  }
  return nullptr;
}

CommonFileAccessor::CommonFileAccessor(std::unique_ptr<rio_dir> dir, String name)
    : dir_(std::move(dir)), name_(std::move(name)), tempName_(name_ + u".tmp") {
  posixDir_ = dynamic_cast<posix_dir*>(dir_.get());
  if (posixDir_ != nullptr) {
    path_ = JoinNativePath(posixDir_->GetNativePath(), ToNativeFileName(name_.c_str()));
  }
}

Error CommonFileAccessor::MissingDir() const {
  return MakeFileError(FileErrorCode::OpenFailed, ERROR_LOCATION);
}

template <typename File>
Error CommonFileAccessor::OpenLocked(LockMode mode, std::unique_ptr<File>& file) {
  posix_dir* dir = posixDir_;
  if (dir == nullptr || path_.empty()) return MissingDir();
  const bool exclusive = mode != LockMode::kShared;
  const int access = exclusive ? O_RDWR : O_RDONLY;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    // A link, a FIFO, a device or a directory at the name is no key file: it is never
    // opened for reading or writing, so that no link is followed and no open blocks.
    struct stat named {};
    std::unique_ptr<posix_file> opened;
    if (lstat(path_.c_str(), &named) == 0) {
      if (!S_ISREG(named.st_mode)) return NotAKeyFile(path_, __LINE__);
      opened = dir->Open(path_, access | O_NOFOLLOW | O_NONBLOCK, true, 0);
      if (opened == nullptr) {
        Error error = TakeLastError(*dir);
        // Removed in between: look again.
        if (error.GetCode() == ToCode(FileErrorCode::NotFound)) continue;
        return error;
      }
    } else if (errno != ENOENT) {
      return MakePosixFileError(FileErrorCode::OpenFailed, path_.c_str(), nullptr,
                                ERROR_LOCATION_AT("Open", __LINE__));
    } else if (mode != LockMode::kExclusive) {
      return MakePosixFileError(FileErrorCode::NotFound, path_.c_str(), nullptr,
                                ERROR_LOCATION_AT("Open", __LINE__));
    } else {
      opened = dir->Open(path_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK, true,
                         kNewKeyFileMode);
      if (opened == nullptr) {
        Error error = TakeLastError(*dir);
        // Made by another writer in between: open that one.
        if (error.GetCode() == ToCode(FileErrorCode::AlreadyExists)) continue;
        return error;
      }
    }
    const int fd = opened->GetDescriptor();
    struct stat locked {};
    if (fstat(fd, &locked) != 0) {
      return MakePosixFileError(FileErrorCode::OpenFailed, path_.c_str(), nullptr,
                                ERROR_LOCATION_AT("Open", __LINE__));
    }
    if (!S_ISREG(locked.st_mode)) return NotAKeyFile(path_, __LINE__);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    const int refusal = LockFirstByte(fd, exclusive);
    // A file system without lock support is used without locks.
    if (refusal != 0 && refusal != EOPNOTSUPP && refusal != ENOLCK) {
      errno = refusal;
      return MakePosixFileError(FileErrorCode::LockFailed, path_.c_str(), nullptr,
                                ERROR_LOCATION_AT("DoLockFileHandle", __LINE__));
    }
    // The writer ahead may have renamed its new file over the name, or removed it, while
    // this one waited: a lock on what is no longer the key file guards nothing.
    struct stat current {};
    if (lstat(path_.c_str(), &current) != 0 || !SameFile(current, locked)) continue;
    if (exclusive) lockedMode_ = locked.st_mode & kModeBits;
    file = std::move(opened);
    return Error();
  }
  return MakePathError(ToCode(FileErrorCode::LockFailed),
                       GetFileErrorMessage(FileErrorCode::LockFailed), path_.c_str(),
                       ERROR_LOCATION_AT("DoLockFileHandle", __LINE__));
}

Error CommonFileAccessor::LockShared(std::unique_ptr<ri_file>& file) {
  return OpenLocked(LockMode::kShared, file);
}

Error CommonFileAccessor::LockExclusive(std::unique_ptr<rio_file>& file) {
  return OpenLocked(LockMode::kExclusive, file);
}

Error CommonFileAccessor::CreateTemp(std::unique_ptr<ro_file>& file) {
  posix_dir* dir = posixDir_;
  if (dir == nullptr) return MissingDir();
  // Made only under the exclusive lock, so a file that stands at the name is the leftover
  // of a writer that was ended; it may be a link, which is removed, never followed.
  dir->Remove(tempName_.c_str());
  TakeLastError(*dir);
  std::unique_ptr<posix_file> created =
      dir->CreateExclusive(tempName_.c_str(), kManualLocking, lockedMode_);
  if (created == nullptr) return TakeLastError(*dir);
  // The creation mode passed the process's umask; the key file's mode is what counts.
  dir->SetUnixPermissions(tempName_.c_str(), lockedMode_);
  TakeLastError(*dir);
  file = std::move(created);
  return Error();
}

Error CommonFileAccessor::Replace() {
  if (dir_ == nullptr) return MissingDir();
  dir_->Rename(tempName_.c_str(), name_.c_str());
  return TakeLastError(*dir_);
}

Error CommonFileAccessor::Remove() {
  if (dir_ == nullptr) return MissingDir();
  std::unique_ptr<rio_file> locked;
  const Error error = OpenLocked(LockMode::kExclusiveExisting, locked);
  if (error.GetCode() == ToCode(FileErrorCode::NotFound)) return Error();
  // The name goes while the lock is held; a writer waiting for it then looks again and finds
  // nothing there, and one that held it before has renamed its file in place by now.
  dir_->Remove(name_.c_str());
  return TakeLastError(*dir_);
}

}  // namespace Detail
}  // namespace Common::Registry
