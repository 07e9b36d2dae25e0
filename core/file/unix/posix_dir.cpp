// The POSIX directory: entry paths, opening files, subdirectories, iterators and special
// directories.
#define COMMON_SOURCE_NAME "core/file/unix/posixsp"

#include "core/file/unix/posix_dir.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/common/module_path.h"
#include "core/file/unix/native_name.h"
#include "core/file/unix/posix_dir_iterator.h"
#include "core/file/unix/posix_error.h"
#include "core/file/unix/the_identifier.h"
#include "core/include/file/file_error.h"
#include "ext/include/tarnix_supp/tarnix_supp.h"

namespace {

// For a Create without rights; the process umask still takes bits away, so 0644 under umask 077
// gives 0600.
constexpr mode_t kDefaultFileMode = 0644;

// Writing past the size limit is to fail with EFBIG instead of ending the process.
void IgnoreFileSizeSignalOnce() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

// The low byte of the options chooses: 0x100 leaves the locking to Open, 0x01 leaves it to the
// caller.
bool IsManualLocking(std::uint32_t options) { return (options & 0xFF) != 0; }

const the_identifier* AsPosixIdentifier(const file_identifier* entry) {
  return dynamic_cast<const the_identifier*>(entry);
}

// The identifier's native name without the terminating zero it was made with.
std::string NativeNameOf(const the_identifier& entry) {
  // The size may count the zero: "a.txt\0" of size 6 comes out with 5 characters. Left in, the
  // zero would become part of the std::string and of the paths joined from it.
  std::string name(entry.GetNativeName(), entry.GetNativeSize());
  if (!name.empty() && name.back() == '\0') name.resize(std::strlen(name.c_str()));
  return name;
}

}  // namespace

posix_dir::~posix_dir() {
  if (notification_ != nullptr) Detail::EnableNotification(notification_, path_, nullptr);
}

bool posix_dir::EnableNotification(dir_notification* subscriber) {
  return StoreResult(Detail::EnableNotification(notification_, path_, subscriber));
}

void posix_dir::ResumeNotification() { Detail::ResumeNotification(notification_); }

// The three GetPath overloads turn a name, an iterator or an identifier into a native path below
// path_. Success clears the stored error, failure stores OpenFailed and leaves `path` alone.
// OpenEntry and OpenSubdir pick the overload by the type of their argument.
bool posix_dir::GetPath(const char16_t* name, std::string& path) {
  const std::string native = name ? ToNativeFileName(name) : std::string();
  // A name without native form must not fall back to the directory itself.
  if (name == nullptr || (native.empty() && name[0] != u'\0')) {
    return Fail(MakeFileError(FileErrorCode::OpenFailed, ERROR_LOCATION));
  }
  path = Common::JoinNativePath(path_, native);
  SetLastError(Common::Error());
  return true;
}

bool posix_dir::GetPath(i_dir::iterator* entry, std::string& path) {
  auto* posixEntry = dynamic_cast<stat_iterator*>(entry);
  const char* native =
      posixEntry && posixEntry->GetLastError().IsSuccess() ? posixEntry->GetNativeName() : nullptr;
  if (native == nullptr) {
    return Fail(MakeFileError(FileErrorCode::OpenFailed, ERROR_LOCATION_AT("GetPath", 1076)));
  }
  path = Common::JoinNativePath(path_, native);
  SetLastError(Common::Error());
  return true;
}

bool posix_dir::GetPath(const file_identifier* entry, std::string& path) {
  const the_identifier* posixEntry = AsPosixIdentifier(entry);
  if (posixEntry == nullptr || posixEntry->GetNativeName() == nullptr) {
    return Fail(MakeFileError(FileErrorCode::OpenFailed, ERROR_LOCATION_AT("GetPath", 1090)));
  }
  path = Common::JoinNativePath(path_, NativeNameOf(*posixEntry));
  SetLastError(Common::Error());
  return true;
}

// Every file this class opens goes through here, in the order open, lock, truncate. An O_TRUNC
// given to the kernel would empty the file before its lock was granted, so with automatic locking
// the flag is taken out and the truncation done after the lock. With manual locking no lock is
// taken here and the kernel truncates at once. Null means that the reason is in the stored error.
std::unique_ptr<posix_file> posix_dir::Open(const std::string& path, int flags, bool manualLocking,
                                            mode_t mode) {
  const bool truncateLater = !manualLocking && (flags & O_TRUNC) != 0;
  if (truncateLater) flags &= ~O_TRUNC;
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  if (writing) IgnoreFileSizeSignalOnce();

  // Close-on-exec from the start, so that no child started meanwhile inherits it.
  const int fd = TarnixOpen(path.c_str(), flags | O_CLOEXEC, static_cast<int>(mode));
  if (fd < 0) {
    Fail(MakePosixFileError(FileErrorCode::OpenFailed, path.c_str(), nullptr,
                            ERROR_LOCATION_AT("Open", 671)));
    return nullptr;
  }
  if (!manualLocking) {
    Common::Error lockError = DoLockFileHandle(true, fd, writing, false, 0, 0);
    if (!lockError.IsSuccess()) {
      // A refused lock is reported as AccessDenied, not OpenFailed, so Create passes it on
      // unwrapped. No object holds the descriptor yet, which is why it has to be closed here.
      Common::Error error =
          MakeFileError(FileErrorCode::AccessDenied, ERROR_LOCATION_AT("Open", 708));
      error.AddSubError(lockError);
      Fail(std::move(error));
      TarnixClose(fd);
      return nullptr;
    }
  }
  auto file = std::make_unique<posix_file>(fd, manualLocking);
  if (truncateLater && !file->Truncate(0)) {
    const Common::Error truncateError = TakeLastError(*file);
    // MakePosixFileError takes its cause from errno, which later calls may have changed, so the
    // number kept in the truncation's sub-error is put back first.
    errno = static_cast<int>(truncateError.GetSubError().GetNumberField("code"));
    Common::Error error = MakePosixFileError(FileErrorCode::OpenFailed, path.c_str(), nullptr,
                                             ERROR_LOCATION_AT("Open", 722));
    error.AddSubError(truncateError);
    Fail(std::move(error));
    return nullptr;
  }
  SetLastError(Common::Error());
  return file;
}

// Mode 0 is enough because no caller passes O_CREAT: opening an entry for reading or writing does
// not make a missing one.
template <typename Name>
std::unique_ptr<posix_file> posix_dir::OpenEntry(Name name, int flags, std::uint32_t options) {
  std::string path;
  if (!GetPath(name, path)) return nullptr;
  return Open(path, flags, IsManualLocking(options), 0);
}

std::unique_ptr<ri_file> posix_dir::OpenRead(const char16_t* name, std::uint32_t flags) {
  return OpenEntry(name, O_RDONLY, flags);
}

std::unique_ptr<ri_file> posix_dir::OpenRead(i_dir::iterator* entry, std::uint32_t flags) {
  return OpenEntry(entry, O_RDONLY, flags);
}

std::unique_ptr<ri_file> posix_dir::OpenRead(const file_identifier* entry, std::uint32_t flags) {
  return OpenEntry(entry, O_RDONLY, flags);
}

std::unique_ptr<ro_file> posix_dir::OpenWrite(const char16_t* name, std::uint32_t flags) {
  return OpenEntry(name, O_WRONLY, flags);
}

std::unique_ptr<ro_file> posix_dir::OpenWrite(i_dir::iterator* entry, std::uint32_t flags) {
  return OpenEntry(entry, O_WRONLY, flags);
}

std::unique_ptr<ro_file> posix_dir::OpenWrite(const file_identifier* entry, std::uint32_t flags) {
  return OpenEntry(entry, O_WRONLY, flags);
}

std::unique_ptr<rio_file> posix_dir::OpenReadWrite(const char16_t* name, std::uint32_t flags) {
  return OpenEntry(name, O_RDWR, flags);
}

std::unique_ptr<rio_file> posix_dir::OpenReadWrite(i_dir::iterator* entry, std::uint32_t flags) {
  return OpenEntry(entry, O_RDWR, flags);
}

std::unique_ptr<rio_file> posix_dir::OpenReadWrite(const file_identifier* entry,
                                                   std::uint32_t flags) {
  return OpenEntry(entry, O_RDWR, flags);
}

std::unique_ptr<rio_file> posix_dir::Create(const char16_t* name, std::uint32_t flags,
                                            const AccessRights* rights) {
  std::string path;
  if (!GetPath(name, path)) return nullptr;
  const mode_t mode = rights ? static_cast<mode_t>(rights->mode) : kDefaultFileMode;
  std::unique_ptr<posix_file> file =
      Open(path, O_RDWR | O_CREAT | O_TRUNC, IsManualLocking(flags), mode);
  // OpenFailed, also from a failed truncation, is wrapped in CreateFailed with its cause beneath.
  // AccessDenied from the lock stays as it is, so a caller can tell a refused lock from a file
  // that cannot be made.
  if (file == nullptr && GetLastError().GetCode() == ToCode(FileErrorCode::OpenFailed)) {
    Common::Error error =
        MakeFileError(FileErrorCode::CreateFailed, ERROR_LOCATION_AT("Create", 810));
    error.AddSubError(GetLastError());
    SetLastError(std::move(error));
  }
  return file;
}

// Fails when the name exists in any form, a dangling link included, so the file returned is new
// and needs no truncation. Unlike Create, it reports OpenFailed without a CreateFailed around it.
std::unique_ptr<posix_file> posix_dir::CreateExclusive(const char16_t* name, std::uint32_t flags,
                                                       mode_t mode) {
  std::string path;
  if (!GetPath(name, path)) return nullptr;
  return Open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, IsManualLocking(flags), mode);
}

// Null comes from a failed GetPath alone; whether the path exists or is a directory is not tested
// here.
template <typename Name>
std::unique_ptr<i_dir> posix_dir::OpenSubdir(Name name) {
  std::string path;
  if (!GetPath(name, path)) return nullptr;
  return std::make_unique<posix_dir>(std::move(path));
}

std::unique_ptr<i_dir> posix_dir::OpenDir(const char16_t* name) { return OpenSubdir(name); }

std::unique_ptr<i_dir> posix_dir::OpenDir(i_dir::iterator* entry) { return OpenSubdir(entry); }

std::unique_ptr<i_dir> posix_dir::OpenDir(const file_identifier* entry) {
  return OpenSubdir(entry);
}

// Splits a path at its last slash, opens the directory part and moves the caller's pointer to the
// rest. For "logs/app/x.txt" the slash is at 8, the directory is "logs/app/" and `path` ends up at
// "x.txt". Without a slash the directory is "." and the pointer stays, as it does on failure.
std::unique_ptr<i_dir> posix_dir::OpenPath(const char16_t*& path) {
  if (path == nullptr) return OpenSubdir(path);
  const Common::StringView text(path);
  const std::size_t slash = text.rfind(u'/');
  if (slash == Common::StringView::npos) return OpenDir(u".");
  const Common::String directory(text.substr(0, slash + 1));
  std::unique_ptr<i_dir> dir = OpenDir(directory.c_str());
  if (dir != nullptr) path += slash + 1;
  return dir;
}

std::unique_ptr<i_dir> posix_dir::OpenSpecialDir(std::uint32_t kind) {
  switch (kind) {
    case kSpecialDirVarLib:
      return std::make_unique<posix_dir>("/var/lib");
    case kSpecialDirHome:
    case kSpecialDirUserHome: {
      const char* home = std::getenv("HOME");
      // A relative HOME would depend on the current directory, so it is refused like a missing
      // one.
      if (home == nullptr || home[0] != '/') {
        Fail(MakeFileError(FileErrorCode::OpenFailed, ERROR_LOCATION_AT("OpenSpecialDir", 883)));
        return nullptr;
      }
      return std::make_unique<posix_dir>(home);
    }
    case kSpecialDirTemp:
      return std::make_unique<posix_dir>("/tmp");
    case kSpecialDirVarLog:
      return std::make_unique<posix_dir>("/var/log");
    default:
      Fail(MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("OpenSpecialDir", 893)));
      return nullptr;
  }
}

std::unique_ptr<i_dir::iterator> posix_dir::GetIterator() {
  iterator::Stream stream(opendir(path_.c_str()));
  if (stream == nullptr) {
    Fail(MakePosixFileError(FileErrorCode::OpenFailed, path_.c_str(), nullptr,
                            ERROR_LOCATION_AT("GetIterator", 983)));
    return nullptr;
  }
  auto listing = std::make_unique<iterator>(path_, std::move(stream));
  SetLastError(Common::Error());
  return listing;
}

// Hands the iterator's own error to the directory, which also clears an older one on success. A
// failed iterator is destroyed here and the caller gets null.
std::unique_ptr<i_dir::iterator> posix_dir::AdoptSelfIterator(
    std::unique_ptr<self_iterator> entry) {
  SetLastError(entry->GetLastError());
  if (HasFailed()) return nullptr;
  return entry;
}

std::unique_ptr<i_dir::iterator> posix_dir::GetIterator(const char16_t* name) {
  std::string path;
  if (!GetPath(name, path)) return nullptr;
  return AdoptSelfIterator(std::make_unique<self_iterator>(std::move(path)));
}

std::unique_ptr<i_dir::iterator> posix_dir::GetIterator(const file_identifier* entry) {
  const the_identifier* posixEntry = AsPosixIdentifier(entry);
  if (posixEntry == nullptr || posixEntry->GetNativeName() == nullptr) {
    Fail(MakeFileError(FileErrorCode::OpenFailed, ERROR_LOCATION_AT("GetIterator", 1025)));
    return nullptr;
  }
  std::string path = path_;
  // The root is one character long and brings its own slash: "/" gives "/etc", while "/var" needs
  // one added to give "/var/log".
  if (path.size() > 1) path += '/';
  path += NativeNameOf(*posixEntry);
  return AdoptSelfIterator(std::make_unique<self_iterator>(std::move(path)));
}

std::unique_ptr<i_dir::iterator> posix_dir::GetSelfIterator(std::uint32_t) {
  return AdoptSelfIterator(std::make_unique<self_iterator>(path_));
}

// Converted on first use and kept, so the pointer stays valid as long as the directory. The text
// ends in a slash; callers such as BackupPosixExtras append an entry name to it directly.
const char16_t* posix_dir::GetDirPath() {
  if (widePath_.empty()) {
    widePath_ = FromNativeFileName(path_.c_str());
    if (widePath_.empty() || widePath_.back() != u'/') widePath_ += u'/';
  }
  return widePath_.c_str();
}

// Compares path texts alone; links and ".." are not resolved. It tells whether `other` lies below
// this directory, and the reverse case answers kUnrelatedDir.
DirRelation posix_dir::GetRelation(i_dir* other) {
  if (other == this) return kSameDir;
  const auto* posixOther = dynamic_cast<const posix_dir*>(other);
  if (posixOther == nullptr) return kUnrelatedDir;
  const std::string& otherPath = posixOther->path_;
  if (otherPath == path_) return kSameDir;
  // The character after the common prefix decides: "/a/bc" starts with "/a/b" yet has a 'c' there
  // and is unrelated, while "/a/b/c" has a slash. A path_ that itself ends in a slash, such as the
  // root, needs no further one.
  if (otherPath.size() > path_.size() && otherPath.compare(0, path_.size(), path_) == 0 &&
      (otherPath[path_.size()] == '/' || (!path_.empty() && path_.back() == '/'))) {
    return kInsideDir;
  }
  return kUnrelatedDir;
}

int posix_dir::CompareNames(const file_identifier* a, const file_identifier* b) {
  const the_identifier* left = AsPosixIdentifier(a);
  const the_identifier* right = AsPosixIdentifier(b);
  const char* leftName = left ? left->GetNativeName() : nullptr;
  const char* rightName = right ? right->GetNativeName() : nullptr;
  if (leftName == nullptr || rightName == nullptr) {
    // An entry without a name sorts before one that has it (0 - 1 = -1), and two without compare
    // equal, so the order stays consistent.
    return (leftName != nullptr) - (rightName != nullptr);
  }
  return std::strcmp(NativeNameOf(*left).c_str(), NativeNameOf(*right).c_str());
}

bool posix_dir::GetDriveSize(std::uint64_t& total, std::uint64_t& free, std::uint64_t& available) {
  total = free = available = 0;
  struct statfs64 info {};
  if (statfs64(path_.c_str(), &info) != 0) {
    return Fail(MakePosixFileError(FileErrorCode::ReadFailed, path_.c_str(), nullptr,
                                   ERROR_LOCATION_AT("GetDriveSize", 1154)));
  }
  // statfs64 succeeded here, so errno says nothing and the error is made without it. Going on
  // would report a drive of size 0 as a success.
  if (info.f_bsize == 0) {
    return Fail(MakePathError(ToCode(FileErrorCode::ReadFailed),
                              GetFileErrorMessage(FileErrorCode::ReadFailed), path_.c_str(),
                              ERROR_LOCATION_AT("GetDriveSize", 1161)));
  }
  const auto blockSize = static_cast<std::uint64_t>(info.f_bsize);
  total = blockSize * info.f_blocks;
  // This counts the blocks reserved for the superuser as well; `available` leaves them out and can
  // be smaller.
  free = blockSize * info.f_bfree;
  available = blockSize * info.f_bavail;
  SetLastError(Common::Error());
  return true;
}

std::unique_ptr<posix_dir> OpenCurrentDir() {
  // The directory is read once, at the first call, so a later chdir does not change the result.
  // When getcwd fails, as it does if the path and its zero do not fit into 4096 bytes, the root is
  // used.
  static const std::string currentDir = [] {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
  }();
  return std::make_unique<posix_dir>(currentDir);
}
