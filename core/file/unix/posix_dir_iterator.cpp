// Iterators of the POSIX directory: listing, single entries and their attributes.
#define COMMON_SOURCE_NAME "core/file/unix/posixsp"

#include "core/file/unix/posix_dir_iterator.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>

#include "core/common/module_path.h"
#include "core/file/unix/native_name.h"
#include "core/file/unix/posix_error.h"
#include "core/file/unix/the_identifier.h"
#include "core/include/file/file_error.h"

namespace {

constexpr std::size_t kLinkBufferSize = 4096;

std::uint64_t ToMilliseconds(const timespec& time) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(time.tv_sec) * 1000 +
                                    time.tv_nsec / 1000000);
}

EntryKind KindOfMode(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFDIR:
      return EntryKind::Directory;
    case S_IFLNK:
      return EntryKind::SymbolicLink;
    case S_IFSOCK:
      return EntryKind::Socket;
    case S_IFBLK:
      return EntryKind::BlockDevice;
    case S_IFIFO:
      return EntryKind::Fifo;
    case S_IFCHR:
      return EntryKind::CharacterDevice;
    default:
      return EntryKind::RegularFile;
  }
}

// The kind from a directory entry's type; false when the file system did not say.
bool KindOfEntryType(unsigned char type, EntryKind& kind) {
  switch (type) {
    case DT_FIFO:
      kind = EntryKind::Fifo;
      return true;
    case DT_CHR:
      kind = EntryKind::CharacterDevice;
      return true;
    case DT_DIR:
      kind = EntryKind::Directory;
      return true;
    case DT_BLK:
      kind = EntryKind::BlockDevice;
      return true;
    case DT_REG:
      kind = EntryKind::RegularFile;
      return true;
    case DT_LNK:
      kind = EntryKind::SymbolicLink;
      return true;
    case DT_SOCK:
      kind = EntryKind::Socket;
      return true;
    default:
      return false;
  }
}

// The text after the last '/', "/" when that is empty.
std::string LastSegment(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.empty() ? std::string("/") : name;
}

}  // namespace

// --- stat_iterator

bool posix_dir::stat_iterator::DoStat(const std::string& path) {
  const bool firstStat = !statDone_;
  if (lstat64(path.c_str(), &status_) != 0) {
    statDone_ = false;
    return Fail(MakePosixFileError(FileErrorCode::ReadFailed, path.c_str(), nullptr,
                                   ERROR_LOCATION_AT("DoStat", 1683)));
  }
  SetLastError(Common::Error());
  statDone_ = true;
  // A listing stats again on every query; a link resolved since keeps its resolution.
  if (firstStat && S_ISLNK(status_.st_mode)) {
    linkPath_ = path;
    linkState_ = 0;
  }
  return true;
}

void posix_dir::stat_iterator::ResetEntry() {
  name_.clear();
  nameKnown_ = false;
  linkTarget_.clear();
  statDone_ = false;
  linkPath_.clear();
  linkState_ = 0;
  allocatedSize_ = 0;
  allocatedSizeKnown_ = false;
}

bool posix_dir::stat_iterator::AcquireAllocatedSize() {
  if (HasFailed()) return false;
  if (!allocatedSizeKnown_) {
    if (!StatFile()) return false;
    allocatedSize_ = static_cast<std::uint64_t>(status_.st_blocks) * 512;
    allocatedSizeKnown_ = true;
  }
  return true;
}

std::unique_ptr<file_identifier> posix_dir::stat_iterator::GetIdentifier() {
  if (HasFailed()) return nullptr;
  const char* native = GetNativeName();
  if (native == nullptr) return nullptr;
  return std::make_unique<the_identifier>(GetName(), native, std::strlen(native) + 1);
}

const char16_t* posix_dir::stat_iterator::GetName() {
  if (!nameKnown_) {
    const char* native = GetNativeName();
    name_ = native ? FromNativeFileName(native) : Common::String();
    nameKnown_ = true;
  }
  return name_.c_str();
}

std::uint64_t posix_dir::stat_iterator::GetSize() {
  return StatFile() ? static_cast<std::uint64_t>(status_.st_size) : 0;
}

std::uint64_t posix_dir::stat_iterator::GetAllocatedSize() {
  return AcquireAllocatedSize() ? allocatedSize_ : 0;
}

EntryKind posix_dir::stat_iterator::GetKind() {
  return StatFile() ? KindOfMode(status_.st_mode) : EntryKind::RegularFile;
}

std::uint64_t posix_dir::stat_iterator::GetModificationTime() {
  return StatFile() ? ToMilliseconds(status_.st_mtim) : 0;
}

std::uint64_t posix_dir::stat_iterator::GetChangeTime() {
  return StatFile() ? ToMilliseconds(status_.st_ctim) : 0;
}

std::uint64_t posix_dir::stat_iterator::GetAccessTime() {
  return StatFile() ? ToMilliseconds(status_.st_atim) : 0;
}

std::uint32_t posix_dir::stat_iterator::GetUnixMode() {
  return StatFile() ? status_.st_mode : 0xFFFFFFFF;
}

bool posix_dir::stat_iterator::IsHidden() {
  if (HasFailed()) return true;
  const char* native = GetNativeName();
  return native == nullptr || native[0] == '.';
}

std::uint32_t posix_dir::stat_iterator::GetUnixOwner() {
  return StatFile() ? status_.st_uid : 0xFFFFFFFF;
}

std::uint32_t posix_dir::stat_iterator::GetUnixGroup() {
  return StatFile() ? status_.st_gid : 0xFFFFFFFF;
}

std::uint32_t posix_dir::stat_iterator::GetLinkCount() {
  return StatFile() ? static_cast<std::uint32_t>(status_.st_nlink) : 1;
}

std::uint32_t posix_dir::stat_iterator::GetDeviceMajor() {
  return StatFile() ? major(status_.st_rdev) : 0;
}

std::uint32_t posix_dir::stat_iterator::GetDeviceMinor() {
  return StatFile() ? minor(status_.st_rdev) : 0;
}

std::uint64_t posix_dir::stat_iterator::GetInode() { return StatFile() ? status_.st_ino : 0; }

const char16_t* posix_dir::stat_iterator::GetSymLinkTarget() {
  if (!StatFile() || !S_ISLNK(status_.st_mode)) return nullptr;
  // After a failed read the cache stays empty, so later calls answer the empty text.
  if (linkState_ != 0) return linkTarget_.c_str();
  const std::size_t slash = linkPath_.rfind('/');
  if (slash == std::string::npos) return nullptr;
  char text[kLinkBufferSize];
  const ssize_t length = readlink(linkPath_.c_str(), text, sizeof text - 1);
  if (length <= 0) {
    linkState_ = -1;
    return nullptr;
  }
  text[length] = '\0';
  linkTarget_ = FromNativeFileName(text);
  const std::string dirPart = slash == 0 ? std::string("/") : linkPath_.substr(0, slash);
  linkPath_ = Common::JoinNativePath(dirPart, text);
  ++linkState_;
  return linkTarget_.c_str();
}

// --- self_iterator

posix_dir::self_iterator::self_iterator(std::string path)
    : path_(std::move(path)), name_(LastSegment(path_)) {
  DoStat(path_);
}

bool posix_dir::self_iterator::Next() {
  return StoreIfClean(MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("Next", 2008)));
}

bool posix_dir::self_iterator::StatFile() {
  if (HasFailed()) return false;
  if (IsStatDone()) return true;
  return Fail(MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("StatFile", 2019)));
}

// --- iterator

void posix_dir::iterator::StreamCloser::operator()(DIR* stream) const noexcept { closedir(stream); }

posix_dir::iterator::iterator(const std::string& dirPath, Stream stream)
    : dirPath_(dirPath.size() > 1 ? dirPath + '/' : dirPath), stream_(std::move(stream)) {
  Next();
}

bool posix_dir::iterator::Next() {
  if (HasFailed()) return false;
  ResetEntry();
  for (;;) {
    errno = 0;
    entry_ = readdir64(stream_.get());
    if (entry_ == nullptr) {
      return Fail(MakePosixFileError(FileErrorCode::EndOfData, dirPath_.c_str(), nullptr,
                                     ERROR_LOCATION_AT("Next", 1987)));
    }
    if (std::strcmp(entry_->d_name, ".") != 0 && std::strcmp(entry_->d_name, "..") != 0) {
      return true;
    }
  }
}

EntryKind posix_dir::iterator::GetKind() {
  EntryKind kind;
  if (!HasFailed() && entry_ != nullptr && !IsStatDone() && KindOfEntryType(entry_->d_type, kind)) {
    return kind;
  }
  return stat_iterator::GetKind();
}

bool posix_dir::iterator::StatFile() {
  if (HasFailed()) return false;
  if (entry_ == nullptr) {
    return Fail(MakeFileError(FileErrorCode::ReadFailed, ERROR_LOCATION_AT("StatFile", 1925)));
  }
  return DoStat(dirPath_ + entry_->d_name);
}

bool posix_dir::iterator::AcquireAllocatedSize() {
  if (HasFailed()) return false;
  if (entry_ == nullptr) {
    return Fail(
        MakeFileError(FileErrorCode::ReadFailed, ERROR_LOCATION_AT("AcquireAllocatedSize", 1937)));
  }
  return stat_iterator::AcquireAllocatedSize();
}
