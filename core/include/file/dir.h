// The directory interface tree: input and output directories and their entry iterators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/include/file/file.h"
#include "core/include/file/file_identifier.h"

// The kind of a directory entry; unknown types count as regular files.
enum class EntryKind : std::uint32_t {
  RegularFile = 0,
  CharacterDevice = 1,
  BlockDevice = 2,
  Fifo = 3,
  Socket = 4,
  SymbolicLink = 5,
  Directory = 128,
};

// What file and directory creation take; null means the operation's default mode.
struct AccessRights {
  std::uint32_t reserved;  // not used on POSIX systems
  std::uint32_t mode;      // Unix mode bits
};

// Codes of OpenSpecialDir.
enum SpecialDir : std::uint32_t {
  kSpecialDirVarLib = 143,
  kSpecialDirHome = 144,
  kSpecialDirUserHome = 145,
  kSpecialDirTemp = 149,
  kSpecialDirVarLog = 156,
};

// Relations answered by GetRelation.
enum DirRelation : int { kSameDir = 0, kInsideDir = 1, kUnrelatedDir = 2 };

class dir_notification;

// Reading side of a directory. Entries are named by a UTF-16 name, an iterator standing on
// the entry, or a file_identifier. The open flags act through their low byte: non-zero asks
// for manual locking instead of the whole-file lock. Operations that fail store the reason
// and answer null or false; a stored failure does not block later directory operations.
class i_dir : public virtual file_object {
 public:
  class iterator;
  using Resolved = std::pair<std::unique_ptr<i_dir>, std::unique_ptr<file_identifier>>;

  virtual std::unique_ptr<ri_file> OpenRead(const char16_t* name, std::uint32_t flags) = 0;
  virtual std::unique_ptr<ri_file> OpenRead(iterator* entry, std::uint32_t flags) = 0;
  virtual std::unique_ptr<ri_file> OpenRead(const file_identifier* entry, std::uint32_t flags) = 0;
  virtual std::unique_ptr<i_dir> OpenDir(const char16_t* name) = 0;
  virtual std::unique_ptr<i_dir> OpenDir(iterator* entry) = 0;
  virtual std::unique_ptr<i_dir> OpenDir(const file_identifier* entry) = 0;
  // Opens the directory part of `path` (up to its last separator) and moves `path` past it.
  virtual std::unique_ptr<i_dir> OpenPath(const char16_t*& path) = 0;
  // Default: null.
  virtual std::unique_ptr<i_dir> Clone();
  // Default: not supported.
  virtual std::unique_ptr<i_dir> OpenSpecialDir(std::uint32_t kind);
  virtual std::unique_ptr<iterator> GetIterator() = 0;
  virtual std::unique_ptr<iterator> GetIterator(const char16_t* name) = 0;
  virtual std::unique_ptr<iterator> GetIterator(const file_identifier* entry) = 0;
  // An iterator standing on the directory itself; null when it cannot be examined.
  virtual std::unique_ptr<iterator> GetSelfIterator(std::uint32_t options) = 0;
  // The path with a trailing separator, owned by the directory. Default: null.
  virtual const char16_t* GetDirPath();
  virtual DirRelation GetRelation(i_dir* other) = 0;
  virtual int CompareNames(const file_identifier* a, const file_identifier* b) = 0;
  // Default: 137.
  virtual std::uint32_t GetCapabilityFlags();
  // Default: not supported; the outputs become 0.
  virtual bool GetDriveSize(std::uint64_t& total, std::uint64_t& free, std::uint64_t& available);
  // Default: not supported; the buffer becomes empty when it has room.
  virtual bool GetVolumeLabel(char16_t* buffer, std::size_t capacity);
  // Default: '/' and '\\'.
  virtual bool IsPathSeparator(char16_t character);
  // Default: '\\'.
  virtual char16_t GetPathSeparator();
  // Default: false.
  virtual bool IsCaseSensitive();
  // Default: not supported, replacing any stored error.
  bool IOCTL(IoctlRequest& request) override;
  // Default: not supported. Null unsubscribes.
  virtual bool EnableNotification(dir_notification* subscriber);
  // Default: nothing.
  virtual void ResumeNotification();
  // Default: this directory opened again and a clone of `entry`; no link is followed.
  virtual Resolved ResolveSymLinks(const file_identifier* entry);
};

// An entry of a directory: a listing that moves with Next, or one entry that never moves.
// Queries of an iterator that holds a failure answer their neutral values.
class i_dir::iterator : public virtual file_object {
 public:
  // Moves to the next entry; the end of the listing is stored as EndOfData.
  virtual bool Next() = 0;
  // Null when the entry has no name.
  virtual std::unique_ptr<file_identifier> GetIdentifier() = 0;
  // Owned by the iterator until the next Next.
  virtual const char16_t* GetName() = 0;
  virtual std::uint32_t GetNameFlags() { return 0; }
  virtual const char16_t* GetAlternateName() { return GetName(); }
  virtual std::uint32_t GetAlternateNameFlags() { return 0; }
  virtual std::uint64_t GetSize() = 0;
  virtual std::uint64_t GetAllocatedSize() { return GetSize(); }
  virtual EntryKind GetKind() = 0;
  // Times in milliseconds since 1970-01-01 UTC.
  virtual std::uint64_t GetModificationTime() { return 0; }
  virtual std::uint64_t GetChangeTime() { return 0; }
  virtual std::uint64_t GetCreationTime() { return 0; }
  virtual std::uint64_t GetAccessTime() { return 0; }
  virtual std::uint32_t GetDOSAttributes() { return 0xFFFFFFFF; }
  virtual std::uint32_t GetUnixMode() { return 0xFFFFFFFF; }
  virtual bool IsHidden() { return false; }
  virtual std::uint32_t GetUnixOwner() { return 0xFFFFFFFF; }
  virtual std::uint32_t GetUnixGroup() { return 0xFFFFFFFF; }
  virtual std::uint32_t GetInodeFlags() { return 0; }
  virtual std::uint32_t GetLinkCount() { return 1; }
  virtual std::uint32_t GetDeviceMajor() { return 0; }
  virtual std::uint32_t GetDeviceMinor() { return 0; }
  virtual std::uint32_t GetStreamCount() { return 1; }
  virtual std::uint64_t GetInode() { return 0; }
  // The text stored in a symbolic link, owned by the iterator; null for other entries.
  virtual const char16_t* GetSymLinkTarget() { return nullptr; }
};

class si_dir : public i_dir {
 public:
  std::unique_ptr<i_dir> OpenSpecialDir(std::uint32_t kind) override;
};

class ri_dir : public si_dir {
 public:
  std::unique_ptr<i_dir> OpenSpecialDir(std::uint32_t kind) override;
};

class ro_dir;

// Writing side of a directory. Operations that change entries report their outcome only
// through the last error; the not-supported defaults answer false.
class o_dir : public virtual file_object {
 public:
  // An existing file, opened for writing.
  virtual std::unique_ptr<ro_file> OpenWrite(const char16_t* name, std::uint32_t flags) = 0;
  virtual bool Remove(const char16_t* name) = 0;
  virtual bool Rename(const char16_t* oldName, const char16_t* newName) = 0;
  virtual bool CreateHardLink(const char16_t* newName, const char16_t* existingName);
  virtual bool CreateSymLink(const char16_t* linkName, const char16_t* target);
  virtual bool CreateDir(const char16_t* name, const AccessRights* rights) = 0;
  virtual bool RemoveDir(const char16_t* name) = 0;
  virtual bool SetAccessRights(const char16_t* name, const AccessRights* rights);
  virtual bool SetDOSAttributes(const char16_t* name, std::uint32_t attributes);
  virtual bool SetUnixPermissions(const char16_t* name, std::uint32_t mode);
  virtual bool SetUnixOwner(const char16_t* name, std::uint32_t user, std::uint32_t group);
  virtual bool CreateDeviceNode(const char16_t* name, EntryKind kind, std::uint32_t mode,
                                std::uint32_t major, std::uint32_t minor);
  bool IOCTL(IoctlRequest& request) override;

  // A new file, truncated when it exists.
  std::unique_ptr<ro_file> Create(const char16_t* name, std::uint32_t flags,
                                  const AccessRights* rights) {
    return CreateForWriting(name, flags, rights);
  }
  std::unique_ptr<ro_dir> OpenDir(const char16_t* name) { return OpenDirForWriting(name); }
  std::unique_ptr<ro_dir> OpenPath(const char16_t*& path) { return OpenPathForWriting(path); }

 protected:
  // The virtual forms of Create, OpenDir and OpenPath, named apart so that a directory that
  // is also an i_dir can answer richer types under the same public names.
  virtual std::unique_ptr<ro_file> CreateForWriting(const char16_t* name, std::uint32_t flags,
                                                    const AccessRights* rights) = 0;
  virtual std::unique_ptr<ro_dir> OpenDirForWriting(const char16_t* name) = 0;
  virtual std::unique_ptr<ro_dir> OpenPathForWriting(const char16_t*& path) = 0;
};

class ro_dir : public o_dir {};

// A directory for reading and writing: the i_dir operations, files opened for writing or
// both, and the o_dir operations answering the richer types.
class rio_dir : public ri_dir, public ro_dir {
 public:
  using i_dir::OpenDir;
  using i_dir::OpenPath;
  using o_dir::OpenWrite;

  // Default: "." opened again.
  std::unique_ptr<i_dir> Clone() override;
  // Default: not supported.
  std::unique_ptr<i_dir> OpenSpecialDir(std::uint32_t kind) override;
  bool IOCTL(IoctlRequest& request) override;

  virtual std::unique_ptr<ro_file> OpenWrite(iterator* entry, std::uint32_t flags) = 0;
  virtual std::unique_ptr<ro_file> OpenWrite(const file_identifier* entry, std::uint32_t flags) = 0;
  virtual std::unique_ptr<rio_file> OpenReadWrite(const char16_t* name, std::uint32_t flags) = 0;
  virtual std::unique_ptr<rio_file> OpenReadWrite(iterator* entry, std::uint32_t flags) = 0;
  virtual std::unique_ptr<rio_file> OpenReadWrite(const file_identifier* entry,
                                                  std::uint32_t flags) = 0;
  virtual std::unique_ptr<rio_file> Create(const char16_t* name, std::uint32_t flags,
                                           const AccessRights* rights) = 0;

 protected:
  std::unique_ptr<ro_file> CreateForWriting(const char16_t* name, std::uint32_t flags,
                                            const AccessRights* rights) override;
  std::unique_ptr<ro_dir> OpenDirForWriting(const char16_t* name) override;
  std::unique_ptr<ro_dir> OpenPathForWriting(const char16_t*& path) override;
};
