// Access to one key file: opening under byte-range locks, the temporary file and the rename.
#define COMMON_SOURCE_NAME "core/common/registry/linux/reg_linux"
#define COMMON_SOURCE_TAG_BASE 0xBEFA0C355E280000ULL

#include "core/common/registry/linux/file_accessor.h"

#include "core/include/file/file_error.h"

namespace Common::Registry {

FileAccessor::~FileAccessor() = default;

namespace Detail {
namespace {

// Opening with manual locking takes no lock at the open, so that the range locks work.
constexpr std::uint32_t kManualLocking = 1;
constexpr std::uint32_t kNewKeyFileMode = 0600;
constexpr std::uint32_t kModeBits = 07777;

// Takes the lock on the first byte of `opened`, waiting for it, and hands the file over; a
// file system without lock support is used without locks.
template <typename File, typename Out, typename TakeLock>
Error HandOverLocked(std::unique_ptr<File> opened, std::unique_ptr<Out>& file, TakeLock takeLock) {
  takeLock(*opened);
  Error error = TakeLastError(*opened);
  if (!error.IsSuccess() && error.GetCode() != ToCode(FileErrorCode::NotSupported)) return error;
  file = std::move(opened);
  return Error();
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
    : dir_(std::move(dir)), name_(std::move(name)), tempName_(name_ + u".tmp") {}

Error CommonFileAccessor::MissingDir() const {
  return MakeFileError(FileErrorCode::OpenFailed, ERROR_LOCATION);
}

Error CommonFileAccessor::LockShared(std::unique_ptr<ri_file>& file) {
  if (dir_ == nullptr) return MissingDir();
  std::unique_ptr<ri_file> opened = dir_->OpenRead(name_.c_str(), kManualLocking);
  if (opened == nullptr) return TakeLastError(*dir_);
  return HandOverLocked(std::move(opened), file, [](ri_file& f) { f.LockShared(0, 1, true); });
}

Error CommonFileAccessor::LockExclusive(std::unique_ptr<rio_file>& file) {
  if (dir_ == nullptr) return MissingDir();
  std::unique_ptr<rio_file> opened = dir_->OpenReadWrite(name_.c_str(), kManualLocking);
  if (opened == nullptr) {
    Error error = TakeLastError(*dir_);
    if (error.GetCode() != ToCode(FileErrorCode::NotFound)) return error;
    const AccessRights rights{0, kNewKeyFileMode};
    opened = dir_->Create(name_.c_str(), kManualLocking, &rights);
    if (opened == nullptr) return TakeLastError(*dir_);
  }
  return HandOverLocked(std::move(opened), file, [](rio_file& f) { f.LockExclusive(0, 1, true); });
}

Error CommonFileAccessor::CreateTemp(std::unique_ptr<ro_file>& file) {
  if (dir_ == nullptr) return MissingDir();
  // The mode of the key file, unless it is a link: a link's own mode says nothing.
  std::uint32_t mode = kNewKeyFileMode;
  if (std::unique_ptr<i_dir::iterator> entry = dir_->GetIterator(name_.c_str());
      entry != nullptr && entry->GetLastError().IsSuccess() &&
      entry->GetKind() == EntryKind::RegularFile && entry->GetUnixMode() != 0xFFFFFFFF) {
    mode = entry->GetUnixMode() & kModeBits;
  }
  TakeLastError(*dir_);
  // Not in manual-locking mode: the open takes a whole-file write lock without waiting.
  const AccessRights rights{0, mode};
  std::unique_ptr<rio_file> created = dir_->Create(tempName_.c_str(), 0, &rights);
  if (created == nullptr) return TakeLastError(*dir_);
  // The creation mode passed the process's umask; the key file's mode is what counts.
  dir_->SetUnixPermissions(tempName_.c_str(), mode);
  TakeLastError(*dir_);
  file = std::move(created);
  return Error();
}

Error CommonFileAccessor::Replace() {
  if (dir_ == nullptr) return MissingDir();
  dir_->Rename(tempName_.c_str(), name_.c_str());
  return TakeLastError(*dir_);
}

}  // namespace Detail
}  // namespace Common::Registry
