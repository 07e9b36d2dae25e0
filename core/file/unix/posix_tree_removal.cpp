// Removal of a POSIX directory tree through descriptors.
#define COMMON_SOURCE_NAME "core/file/unix/posixsp"

#include "core/file/unix/posix_tree_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/file/first_failure.h"
#include "core/file/unix/posix_error.h"
#include "core/include/file/file_error.h"

namespace {

constinit std::atomic<Detail::SubdirOpenHook> g_subdirOpenHook{nullptr};

struct StreamCloser {
  void operator()(DIR* stream) const noexcept { closedir(stream); }
};
using Stream = std::unique_ptr<DIR, StreamCloser>;

using Detail::FirstFailure;

// A directory being emptied: its stream, which holds the descriptor everything below it is
// reached through, and the subdirectories still to remove.
struct Level {
  Stream stream;
  std::string path;
  std::string name;  // within its parent; empty for the root
  std::vector<std::string> subdirs;
};

std::string WithSlash(const std::string& path) { return path == "/" ? path : path + '/'; }

// The directory `name` below `parentFd`, or null with errno set; a symbolic link fails with
// ELOOP, any other entry that is no directory with ENOTDIR.
Stream OpenDirectory(int parentFd, const std::string& name) {
  const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* stream = fdopendir(fd);
  if (stream == nullptr) {
    const int failure = errno;
    close(fd);
    errno = failure;
  }
  return Stream(stream);
}

bool IsDirectory(int dirFd, const dirent64& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat64 status {};
  return fstatat64(dirFd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(status.st_mode);
}

void RemoveEntry(int dirFd, const std::string& name, const std::string& path,
                 FirstFailure& failure) {
  if (unlinkat(dirFd, name.c_str(), 0) != 0) {
    failure.Record(MakePosixFileError(FileErrorCode::RemoveFailed, path.c_str(), nullptr,
                                      ERROR_LOCATION_AT("Remove", 908)));
  }
}

void RemoveSubdir(int dirFd, const std::string& name, const std::string& path,
                  FirstFailure& failure) {
  if (unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) {
    failure.Record(MakePosixFileError(FileErrorCode::RemoveFailed, path.c_str(), nullptr,
                                      ERROR_LOCATION_AT("RemoveDir", 957)));
  }
}

// Lists the level, then removes its files and keeps its subdirectories for later, as a
// listing must not see its own removals.
void EmptyLevel(Level& level, FirstFailure& failure) {
  const int fd = dirfd(level.stream.get());
  const std::string prefix = WithSlash(level.path);
  std::vector<std::string> files;
  for (;;) {
    errno = 0;
    const dirent64* entry = readdir64(level.stream.get());
    if (entry == nullptr) {
      // errno 0 is the end; any other value stopped the listing with entries left behind.
      if (errno != 0) {
        failure.Record(MakePosixFileError(FileErrorCode::EndOfData, prefix.c_str(), nullptr,
                                          ERROR_LOCATION_AT("Next", 1987)));
      }
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    (IsDirectory(fd, *entry) ? level.subdirs : files).emplace_back(entry->d_name);
  }
  for (const std::string& name : files) RemoveEntry(fd, name, prefix + name, failure);
}

}  // namespace

namespace Detail {

SubdirOpenHook SetSubdirOpenHookForTesting(SubdirOpenHook hook) noexcept {
  return g_subdirOpenHook.exchange(hook);
}

}  // namespace Detail

Common::Error RemovePosixDirTree(const std::string& path, bool keepRoot) {
  // Without its trailing '/', the root's status is that of a link itself, not its target's.
  std::string root = path;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  struct stat64 status {};
  if (lstat64(root.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    if (keepRoot) return Common::Error();
    if (unlink(root.c_str()) != 0) {
      return MakePosixFileError(FileErrorCode::RemoveFailed, root.c_str(), nullptr,
                                ERROR_LOCATION_AT("Remove", 908));
    }
    return Common::Error();
  }

  FirstFailure failure;
  // The back is the next to work on, so the walk goes depth-first and every directory is
  // emptied before it is removed.
  std::vector<Level> levels;
  Stream rootStream = OpenDirectory(AT_FDCWD, root);
  if (rootStream == nullptr) {
    failure.Record(MakePosixFileError(FileErrorCode::OpenFailed, root.c_str(), nullptr,
                                      ERROR_LOCATION_AT("GetIterator", 983)));
  } else {
    levels.push_back({std::move(rootStream), root, std::string(), {}});
    EmptyLevel(levels.back(), failure);
  }
  while (!levels.empty()) {
    Level& current = levels.back();
    const int fd = dirfd(current.stream.get());
    if (current.subdirs.empty()) {
      const std::string finishedName = std::move(current.name);
      const std::string finishedPath = std::move(current.path);
      levels.pop_back();  // closes it
      if (levels.empty()) break;
      RemoveSubdir(dirfd(levels.back().stream.get()), finishedName, finishedPath, failure);
      continue;
    }
    std::string name = std::move(current.subdirs.back());
    current.subdirs.pop_back();
    std::string subdirPath = WithSlash(current.path) + name;
    if (const Detail::SubdirOpenHook hook = g_subdirOpenHook.load()) hook(subdirPath);
    Stream subdir = OpenDirectory(fd, name);
    if (subdir != nullptr) {
      levels.push_back({std::move(subdir), std::move(subdirPath), std::move(name), {}});
      EmptyLevel(levels.back(), failure);
    } else if (errno == ELOOP || errno == ENOTDIR) {
      // No directory any more, replaced since the listing: removed as the entry it is now.
      RemoveEntry(fd, name, subdirPath, failure);
    } else {
      failure.Record(MakePosixFileError(FileErrorCode::OpenFailed, subdirPath.c_str(), nullptr,
                                        ERROR_LOCATION_AT("GetIterator", 983)));
      RemoveSubdir(fd, name, subdirPath, failure);
    }
  }
  if (!keepRoot && rmdir(root.c_str()) != 0) {
    failure.Record(MakePosixFileError(FileErrorCode::RemoveFailed, root.c_str(), nullptr,
                                      ERROR_LOCATION_AT("RemoveDir", 957)));
  }
  return failure.Take();
}
