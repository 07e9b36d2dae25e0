// The POSIX directory: files, subdirectories and entries below a path on a POSIX file system.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/common/string.h"
#include "core/file/unix/posix_file.h"
#include "core/file/unix/posix_notification.h"
#include "core/include/file/dir.h"

// A directory object over a path that nothing checks on construction: failures surface
// when an operation uses it. Every operation on a named entry resets the last error and
// then stores its own result.
class posix_dir final : public rio_dir {
 public:
  class stat_iterator;
  class iterator;
  class self_iterator;

  // Paths made by the directory itself are absolute and have no trailing '/' but "/".
  explicit posix_dir(std::string path) : path_(std::move(path)) {}
  // A directory object that shares `watch`, taking over a reference the caller took on it.
  posix_dir(std::string path, Detail::Notification* watch)
      : path_(std::move(path)), notification_(watch) {}
  // Ends its watch.
  ~posix_dir() override;

  std::unique_ptr<ri_file> OpenRead(const char16_t* name, std::uint32_t flags) override;
  std::unique_ptr<ri_file> OpenRead(i_dir::iterator* entry, std::uint32_t flags) override;
  std::unique_ptr<ri_file> OpenRead(const file_identifier* entry, std::uint32_t flags) override;
  std::unique_ptr<i_dir> OpenDir(const char16_t* name) override;
  std::unique_ptr<i_dir> OpenDir(i_dir::iterator* entry) override;
  std::unique_ptr<i_dir> OpenDir(const file_identifier* entry) override;
  std::unique_ptr<i_dir> OpenPath(const char16_t*& path) override;
  // A directory of its own; the object it is asked of plays no part.
  std::unique_ptr<i_dir> OpenSpecialDir(std::uint32_t kind) override;
  std::unique_ptr<i_dir::iterator> GetIterator() override;
  std::unique_ptr<i_dir::iterator> GetIterator(const char16_t* name) override;
  std::unique_ptr<i_dir::iterator> GetIterator(const file_identifier* entry) override;
  std::unique_ptr<i_dir::iterator> GetSelfIterator(std::uint32_t options) override;
  const char16_t* GetDirPath() override;
  DirRelation GetRelation(i_dir* other) override;
  int CompareNames(const file_identifier* a, const file_identifier* b) override;
  std::uint32_t GetCapabilityFlags() override { return 131; }
  bool GetDriveSize(std::uint64_t& total, std::uint64_t& free, std::uint64_t& available) override;
  bool IsPathSeparator(char16_t character) override { return character == u'/'; }
  char16_t GetPathSeparator() override { return u'/'; }
  bool IsCaseSensitive() override { return true; }
  // Watches the directory's modification time from the process's poller thread.
  bool EnableNotification(dir_notification* subscriber) override;
  void ResumeNotification() override;

  std::unique_ptr<ro_file> OpenWrite(const char16_t* name, std::uint32_t flags) override;
  std::unique_ptr<ro_file> OpenWrite(i_dir::iterator* entry, std::uint32_t flags) override;
  std::unique_ptr<ro_file> OpenWrite(const file_identifier* entry, std::uint32_t flags) override;
  std::unique_ptr<rio_file> OpenReadWrite(const char16_t* name, std::uint32_t flags) override;
  std::unique_ptr<rio_file> OpenReadWrite(i_dir::iterator* entry, std::uint32_t flags) override;
  std::unique_ptr<rio_file> OpenReadWrite(const file_identifier* entry,
                                          std::uint32_t flags) override;
  // Mode 0644 without `rights`. A file that another process holds locked is not truncated.
  std::unique_ptr<rio_file> Create(const char16_t* name, std::uint32_t flags,
                                   const AccessRights* rights) override;

  // A file that must not exist yet, not even as a symbolic link, opened for reading and
  // writing with `mode`: what holds bytes nobody else may see or plant before it is ready.
  // An entry already there, a link too, fails with AlreadyExists.
  std::unique_ptr<posix_file> CreateExclusive(const char16_t* name, std::uint32_t flags,
                                              mode_t mode);

  bool Remove(const char16_t* name) override;
  bool Rename(const char16_t* oldName, const char16_t* newName) override;
  bool CreateDir(const char16_t* name, const AccessRights* rights) override;
  bool RemoveDir(const char16_t* name) override;
  // Null `rights` is a broken caller contract, reported as an assertion.
  bool SetAccessRights(const char16_t* name, const AccessRights* rights) override;
  // The owner of a symbolic link itself, not of its target.
  bool SetUnixOwner(const char16_t* name, std::uint32_t user, std::uint32_t group) override;
  // A symbolic link is refused, also one that took the entry's place after it was inspected.
  bool SetUnixPermissions(const char16_t* name, std::uint32_t mode) override;
  // Regular files, devices, FIFOs and sockets; the kind replaces the type bits of `mode`.
  bool CreateDeviceNode(const char16_t* name, EntryKind kind, std::uint32_t mode,
                        std::uint32_t major, std::uint32_t minor) override;
  bool CreateHardLink(const char16_t* newName, const char16_t* existingName) override;
  // The target is stored as given, so a relative one stays relative to the link.
  bool CreateSymLink(const char16_t* linkName, const char16_t* target) override;
  // Entry times ("STME"), the device ("GSYP") and the type ("GFST") of the file system,
  // backup ("BKUP") and restore ("RSTR") of entries, removal of the tree ("RMTR").
  bool IOCTL(IoctlRequest& request) override;

  // The one place where files are opened. Without `manualLocking` the whole file is locked
  // without waiting, shared for reading and exclusive for writing, and O_TRUNC acts only
  // once the lock is held.
  std::unique_ptr<posix_file> Open(const std::string& path, int flags, bool manualLocking,
                                   mode_t mode);

  const std::string& GetNativePath() const noexcept { return path_; }

 private:
  // The entry paths of the three name forms, joined to the directory and normalised; false
  // with the failure stored. A UTF-16 name may climb with "..", or be absolute.
  bool GetPath(const char16_t* name, std::string& path);
  bool GetPath(i_dir::iterator* entry, std::string& path);
  bool GetPath(const file_identifier* entry, std::string& path);

  template <typename Name>
  std::unique_ptr<posix_file> OpenEntry(Name name, int flags, std::uint32_t options);
  template <typename Name>
  std::unique_ptr<i_dir> OpenSubdir(Name name);
  std::unique_ptr<i_dir::iterator> AdoptSelfIterator(std::unique_ptr<self_iterator> entry);
  // Keeps `error` as the last error; true when it is success.
  bool StoreResult(Common::Error error);

  std::string path_;
  Common::String widePath_;
  Detail::Notification* notification_ = nullptr;
};

// A directory object on the process's working directory, as it was at the first call.
std::unique_ptr<posix_dir> OpenCurrentDir();
