// The POSIX directory's changes of entries below it and its control requests.
#define COMMON_SOURCE_NAME "core/file/unix/posixsp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <iterator>

#include "core/common/assert.h"
#include "core/common/file_system_type.h"
#include "core/common/localized_text.h"
#include "core/file/unix/native_name.h"
#include "core/file/unix/posix_backup.h"
#include "core/file/unix/posix_dir.h"
#include "core/file/unix/posix_error.h"
#include "core/file/unix/posix_tree_removal.h"
#include "core/include/file/backup_requests.h"
#include "core/include/file/dir_requests.h"
#include "core/include/file/file_error.h"

namespace {

timespec MillisecondsToTimespec(std::uint64_t milliseconds) noexcept {
  timespec value{};
  value.tv_sec = static_cast<time_t>(milliseconds / 1000);
  value.tv_nsec = static_cast<long>(milliseconds % 1000 * 1000000);
  return value;
}

// The directory path as the status calls are given it: with a '/' at the end.
std::string WithSlash(const std::string& dirPath) {
  return dirPath == "/" ? dirPath : dirPath + '/';
}

Common::Error RemoveEntry(const std::string& path) noexcept {
  if (path.empty()) {
    return MakeFileError(FileErrorCode::RemoveFailed, ERROR_LOCATION_AT("Remove", 906));
  }
  if (unlink(path.c_str()) != 0) {
    return MakePosixFileError(FileErrorCode::RemoveFailed, path.c_str(), nullptr,
                              ERROR_LOCATION_AT("Remove", 908));
  }
  return Common::Error();
}

Common::Error RenameEntry(const std::string& oldPath, const std::string& newPath) noexcept {
  if (oldPath.empty() || newPath.empty()) {
    return MakeFileError(FileErrorCode::RenameFailed, ERROR_LOCATION_AT("Rename", 921));
  }
  if (rename(oldPath.c_str(), newPath.c_str()) != 0) {
    return MakePosixFileError(FileErrorCode::RenameFailed, oldPath.c_str(), newPath.c_str(),
                              ERROR_LOCATION_AT("Rename", 923));
  }
  return Common::Error();
}

Common::Error MakeDirectory(const std::string& path, const AccessRights* rights) noexcept {
  if (path.empty()) {
    return MakeFileError(FileErrorCode::CreateFailed, ERROR_LOCATION_AT("CreateDir", 934));
  }
  if (mkdir(path.c_str(), rights != nullptr ? rights->mode : 0755) != 0) {
    return MakePosixFileError(FileErrorCode::CreateFailed, path.c_str(), nullptr,
                              ERROR_LOCATION_AT("CreateDir", 944));
  }
  return Common::Error();
}

Common::Error RemoveDirectory(const std::string& path) noexcept {
  if (path.empty()) {
    return MakeFileError(FileErrorCode::RemoveFailed, ERROR_LOCATION_AT("RemoveDir", 955));
  }
  if (rmdir(path.c_str()) != 0) {
    return MakePosixFileError(FileErrorCode::RemoveFailed, path.c_str(), nullptr,
                              ERROR_LOCATION_AT("RemoveDir", 957));
  }
  return Common::Error();
}

Common::Error ChangeOwner(const std::string& path, std::uint32_t user,
                          std::uint32_t group) noexcept {
  if (path.empty()) {
    return MakeFileError(FileErrorCode::OpenFailed, ERROR_LOCATION_AT("SetUnixOwner", 1322));
  }
  if (lchown(path.c_str(), user, group) != 0) {
    return MakePosixFileError(FileErrorCode::AccessDenied, path.c_str(), nullptr,
                              ERROR_LOCATION_AT("SetUnixOwner", 1324));
  }
  return Common::Error();
}

Common::Error ChangePermissions(const std::string& path, std::uint32_t mode) noexcept {
  if (path.empty()) {
    return MakeFileError(FileErrorCode::OpenFailed, ERROR_LOCATION_AT("SetUnixPermissions", 1338));
  }
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    return MakePosixFileError(FileErrorCode::ReadFailed, path.c_str(), nullptr,
                              ERROR_LOCATION_AT("SetUnixPermissions", 1344));
  }
  if (S_ISLNK(status.st_mode)) {
    return MakeFileError(FileErrorCode::NotSupported,
                         ERROR_LOCATION_AT("SetUnixPermissions", 1346));
  }
  // Not following links: a link that replaced the entry since the lstat fails with
  // EOPNOTSUPP instead of handing its target's mode over.
  if (fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0) return Common::Error();
  // The C library answers EOPNOTSUPP for every entry when /proc is not mounted; the lstat
  // above showed no link, so the plain call is as safe as the system allows there.
  if (errno == EOPNOTSUPP && access("/proc/self/fd", F_OK) != 0 && chmod(path.c_str(), mode) == 0) {
    return Common::Error();
  }
  return MakePosixFileError(FileErrorCode::AccessDenied, path.c_str(), nullptr,
                            ERROR_LOCATION_AT("SetUnixPermissions", 1348));
}

Common::Error MakeNode(const std::string& path, EntryKind kind, std::uint32_t mode,
                       std::uint32_t major, std::uint32_t minor) noexcept {
  if (path.empty()) {
    return MakeFileError(FileErrorCode::CreateFailed, ERROR_LOCATION_AT("CreateDeviceNode", 1393));
  }
  mode_t type = 0;
  switch (kind) {
    case EntryKind::RegularFile:
      type = S_IFREG;
      break;
    case EntryKind::CharacterDevice:
      type = S_IFCHR;
      break;
    case EntryKind::BlockDevice:
      type = S_IFBLK;
      break;
    case EntryKind::Fifo:
      type = S_IFIFO;
      break;
    case EntryKind::Socket:
      type = S_IFSOCK;
      break;
    default:
      return MakeFileError(FileErrorCode::CreateFailed,
                           ERROR_LOCATION_AT("CreateDeviceNode", 1419));
  }
  if (mknod(path.c_str(), (mode & ~S_IFMT) | type, makedev(major, minor)) != 0) {
    return MakePosixFileError(FileErrorCode::CreateFailed, path.c_str(), nullptr,
                              ERROR_LOCATION_AT("CreateDeviceNode", 1424));
  }
  return Common::Error();
}

Common::Error MakeHardLink(const std::string& newPath, const std::string& existingPath) noexcept {
  if (newPath.empty()) {
    return MakeFileError(FileErrorCode::CreateFailed, ERROR_LOCATION_AT("CreateHardLink", 1437));
  }
  if (existingPath.empty()) {
    return MakeFileError(FileErrorCode::CreateFailed, ERROR_LOCATION_AT("CreateHardLink", 1444));
  }
  if (link(existingPath.c_str(), newPath.c_str()) != 0) {
    if (errno == EOPNOTSUPP) {
      return MakeTwoPathError(
          ToCode(FileErrorCode::NotSupported),
          Common::GetLocalizedText(Common::MessageKey::FileHardLinksNotSupported), newPath.c_str(),
          existingPath.c_str(), ERROR_LOCATION_AT("CreateHardLink", 1452));
    }
    return MakePosixFileError(FileErrorCode::CreateFailed, newPath.c_str(), existingPath.c_str(),
                              ERROR_LOCATION_AT("CreateHardLink", 1456));
  }
  return Common::Error();
}

Common::Error MakeSymLink(const std::string& linkPath, const std::string& target) noexcept {
  if (linkPath.empty()) {
    return MakeFileError(FileErrorCode::CreateFailed, ERROR_LOCATION_AT("CreateSymLink", 1472));
  }
  if (symlink(target.c_str(), linkPath.c_str()) != 0) {
    if (errno == EOPNOTSUPP) {
      return MakeTwoPathError(
          ToCode(FileErrorCode::NotSupported),
          Common::GetLocalizedText(Common::MessageKey::FileSymLinksNotSupported), linkPath.c_str(),
          target.c_str(), ERROR_LOCATION_AT("CreateSymLink", 1481));
    }
    return MakePosixFileError(FileErrorCode::CreateFailed, linkPath.c_str(), target.c_str(),
                              ERROR_LOCATION_AT("CreateSymLink", 1485));
  }
  return Common::Error();
}

Common::Error ChangeTimes(const std::string& path, std::uint64_t modificationTime,
                          std::uint64_t accessTime) noexcept {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    return MakePosixFileError(FileErrorCode::ReadFailed, path.c_str(), nullptr,
                              ERROR_LOCATION_AT("IOCTL", 1559));
  }
  if (S_ISLNK(status.st_mode)) {
    return MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("IOCTL", 1561));
  }
  // Not following links: a link that replaced the entry since the lstat keeps its target's
  // times.
  const timespec times[2] = {MillisecondsToTimespec(accessTime),
                             MillisecondsToTimespec(modificationTime)};
  if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    return MakeFileError(FileErrorCode::WriteFailed, ERROR_LOCATION_AT("IOCTL", 1563));
  }
  return Common::Error();
}

Common::Error FindDevice(const std::string& dirPath, std::uint32_t& major, std::uint32_t& minor) {
  std::string text = WithSlash(dirPath);
  for (;;) {
    struct stat status {};
    if (stat(text.c_str(), &status) == 0) {
      major = ::major(status.st_dev);
      minor = ::minor(status.st_dev);
      return Common::Error();
    }
    // A directory that does not exist yet lies on the device of its nearest ancestor: cut
    // the text back to the parent, keeping the parent's '/'.
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    const std::size_t slash =
        text.size() > 2 ? text.rfind('/', text.size() - 3) : std::string::npos;
    if (!missing || slash == std::string::npos) {
      return MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("IOCTL", 1506));
    }
    text.resize(slash + 1);
  }
}

Common::Error FindFileSystemType(const std::string& dirPath, char16_t* name, std::size_t capacity) {
  const std::string text = WithSlash(dirPath);
  struct statfs64 info {};
  if (statfs64(text.c_str(), &info) != 0) {
    return MakePosixFileError(FileErrorCode::NotSupported, text.c_str(), nullptr,
                              ERROR_LOCATION_AT("IOCTL", 1618));
  }
  if (capacity == 0) return Common::Error();
  const char* typeName = Common::GetFileSystemTypeName(static_cast<std::uint32_t>(info.f_type));
  std::size_t length = 0;
  for (; typeName[length] != '\0' && length + 1 < capacity; ++length) {
    const char c = typeName[length];
    name[length] = static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  name[length] = u'\0';
  return Common::Error();
}

}  // namespace

bool posix_dir::StoreResult(Common::Error error) {
  const bool succeeded = error.IsSuccess();
  SetLastError(std::move(error));
  return succeeded;
}

bool posix_dir::Remove(const char16_t* name) {
  std::string path;
  return GetPath(name, path) && StoreResult(RemoveEntry(path));
}

bool posix_dir::Rename(const char16_t* oldName, const char16_t* newName) {
  std::string oldPath;
  std::string newPath;
  return GetPath(oldName, oldPath) && GetPath(newName, newPath) &&
         StoreResult(RenameEntry(oldPath, newPath));
}

bool posix_dir::CreateDir(const char16_t* name, const AccessRights* rights) {
  std::string path;
  return GetPath(name, path) && StoreResult(MakeDirectory(path, rights));
}

bool posix_dir::RemoveDir(const char16_t* name) {
  std::string path;
  return GetPath(name, path) && StoreResult(RemoveDirectory(path));
}

bool posix_dir::SetAccessRights(const char16_t* name, const AccessRights* rights) {
  if (rights == nullptr) {
    Common::AssertFailed("Access", COMMON_SOURCE_NAME, 964);
    return false;
  }
  return SetUnixPermissions(name, rights->mode);
}

bool posix_dir::SetUnixOwner(const char16_t* name, std::uint32_t user, std::uint32_t group) {
  std::string path;
  return GetPath(name, path) && StoreResult(ChangeOwner(path, user, group));
}

bool posix_dir::SetUnixPermissions(const char16_t* name, std::uint32_t mode) {
  std::string path;
  return GetPath(name, path) && StoreResult(ChangePermissions(path, mode));
}

bool posix_dir::CreateDeviceNode(const char16_t* name, EntryKind kind, std::uint32_t mode,
                                 std::uint32_t major, std::uint32_t minor) {
  std::string path;
  return GetPath(name, path) && StoreResult(MakeNode(path, kind, mode, major, minor));
}

bool posix_dir::CreateHardLink(const char16_t* newName, const char16_t* existingName) {
  std::string newPath;
  std::string existingPath;
  return GetPath(newName, newPath) && GetPath(existingName, existingPath) &&
         StoreResult(MakeHardLink(newPath, existingPath));
}

bool posix_dir::CreateSymLink(const char16_t* linkName, const char16_t* target) {
  std::string linkPath;
  if (!GetPath(linkName, linkPath)) return false;
  const std::string nativeTarget = target != nullptr ? ToNativeFileName(target) : std::string();
  // A target without native form must not become an empty one.
  if (target == nullptr || (nativeTarget.empty() && target[0] != u'\0')) {
    return Fail(MakeFileError(FileErrorCode::CreateFailed, ERROR_LOCATION));
  }
  return StoreResult(MakeSymLink(linkPath, nativeTarget));
}

bool posix_dir::IOCTL(IoctlRequest& request) {
  switch (request.code) {
    case EntryTimesRequest::kCode: {
      auto& times = static_cast<EntryTimesRequest&>(request);
      std::string path;
      return GetPath(times.name, path) &&
             StoreResult(ChangeTimes(path, times.modificationTime, times.accessTime));
    }
    case FileSystemDeviceRequest::kCode: {
      auto& device = static_cast<FileSystemDeviceRequest&>(request);
      device.path = GetDirPath();
      return StoreResult(FindDevice(path_, device.major, device.minor));
    }
    case FileSystemTypeRequest::kCode: {
      auto& type = static_cast<FileSystemTypeRequest&>(request);
      Common::Error error = FindFileSystemType(path_, type.name, std::size(type.name));
      // Success leaves the last error as it was.
      return error.IsSuccess() || Fail(std::move(error));
    }
    case BackupRequest::kCode: {
      auto& backup = static_cast<BackupRequest&>(request);
      return StoreResult(PosixBackupFile(*this, backup.entry, backup.parameters));
    }
    case TreeRemovalRequest::kCode: {
      auto& removal = static_cast<TreeRemovalRequest&>(request);
      Common::Error result = RemovePosixDirTree(path_, removal.keepRoot);
      removal.done = true;
      return StoreResult(std::move(result));
    }
    case RestoreRequest::kCode: {
      auto& restore = static_cast<RestoreRequest&>(request);
      return StoreResult(PosixRestoreFile(*this, GetDirPath(), restore.name, restore.parameters));
    }
    default:
      return rio_dir::IOCTL(request);
  }
}
