// Test helpers: a scratch directory removed afterwards and a second process holding a lock.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace FileTest {

// Gives tests a temporary directory of their own and child processes that compete for file locks.
// The directory is removed with its object, and errors in doing so are ignored. A held lock is run
// over two pipes: the constructor returns once the child has sent one status byte, and the
// destructor closes the other pipe to let the child end. Children leave through _exit, so they do
// not run the exit handlers or flush the streams inherited from the test.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wendrel-XXXXXX").string();
    // The call replaces the X characters in place, so the path is taken from the pattern only
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  std::string WriteFile(const std::string& name, const std::string& content) const {
    const std::string path = *this / name;
    // The temporary stream closes at the end of the statement, so the content is written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

 private:
  std::string path_;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Another process holding an exclusive lock on the whole of `path` until destroyed; record
// locks of the own process would never conflict.
class ForeignLock {
 public:
  explicit ForeignLock(const std::string& path) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // If the child kept its copy of the write end, its read would never see the end of the pipe
      // and the destructor would wait forever.
      close(release[1]);
      const int fd = open(path.c_str(), O_RDWR);
      // Start and length stay zero, which covers the file to its end, however far it grows.
      struct flock record {};
      record.l_type = F_WRLCK;
      record.l_whence = SEEK_SET;
      const char status = fd >= 0 && fcntl(fd, F_SETLK, &record) == 0 ? 'L' : 'F';
      if (write(ready[1], &status, 1) != 1) _exit(1);
      char ignored;
      while (read(release[0], &ignored, 1) < 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    releaseFd_ = release[1];
    char status = 0;
    // A child that dies early closes the pipe, the read returns 0 and the lock counts as not held.
    locked_ = read(ready[0], &status, 1) == 1 && status == 'L';
    close(ready[0]);
  }
  ~ForeignLock() {
    close(releaseFd_);
    int status;
    waitpid(pid_, &status, 0);
  }
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;

  bool IsLocked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  int releaseFd_ = -1;
  bool locked_ = false;
};

// Whether another process could take an exclusive lock on the whole of `path` now.
inline bool IsLockableByOtherProcess(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(path.c_str(), O_RDWR);
    struct flock record {};
    record.l_type = F_WRLCK;
    record.l_whence = SEEK_SET;
    // The request fails at once instead of waiting, and a lock that was obtained ends with the
    // child.
    _exit(fd >= 0 && fcntl(fd, F_SETLK, &record) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace FileTest
