// Iterators of the POSIX directory: a listing of its entries and a stand on one entry.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/common/string.h"
#include "core/file/unix/posix_dir.h"

// Attributes from lstat, so that a symbolic link is reported as a link, not as its target.
class posix_dir::stat_iterator : public i_dir::iterator {
 public:
  std::unique_ptr<file_identifier> GetIdentifier() override;
  const char16_t* GetName() override;
  std::uint64_t GetSize() override;
  std::uint64_t GetAllocatedSize() override;
  EntryKind GetKind() override;
  std::uint64_t GetModificationTime() override;
  std::uint64_t GetChangeTime() override;
  std::uint64_t GetAccessTime() override;
  std::uint32_t GetUnixMode() override;
  bool IsHidden() override;
  std::uint32_t GetUnixOwner() override;
  std::uint32_t GetUnixGroup() override;
  std::uint32_t GetLinkCount() override;
  std::uint32_t GetDeviceMajor() override;
  std::uint32_t GetDeviceMinor() override;
  std::uint64_t GetInode() override;
  // The link's text as stored in it, not the resolved path. Null when the entry is no link
  // or its text cannot be read; once a read failed, the empty text.
  const char16_t* GetSymLinkTarget() override;

  // The current entry's name, null when there is none.
  virtual const char* GetNativeName() = 0;

 protected:
  // Makes sure the status of the current entry is at hand; false with the failure stored.
  virtual bool StatFile() = 0;
  virtual bool AcquireAllocatedSize();

  bool DoStat(const std::string& path);
  // Forgets everything learnt about the current entry.
  void ResetEntry();
  bool IsStatDone() const noexcept { return statDone_; }

 private:
  Common::String name_;
  bool nameKnown_ = false;
  Common::String linkTarget_;
  bool statDone_ = false;
  struct stat64 status_ {};
  // The entry's own path while it is a link, the resolved target path afterwards.
  std::string linkPath_;
  // 0 not tried, above 0 resolved, -1 failed.
  int linkState_ = 0;
  std::uint64_t allocatedSize_ = 0;
  bool allocatedSizeKnown_ = false;
};

// Stands on one entry whose status it takes once, at construction; never moves.
class posix_dir::self_iterator final : public posix_dir::stat_iterator {
 public:
  // The result of the lstat is the iterator's last error.
  explicit self_iterator(std::string path);

  bool Next() override;
  const char* GetNativeName() override { return name_.c_str(); }

 protected:
  bool StatFile() override;

 private:
  std::string path_;
  std::string name_;
};

// Lists the entries of a directory but "." and ".."; stands on the first entry, or holds the
// end, once made. The end is EndOfData with a POSIX cause of errno 0, a failed read the same
// with the read's errno (mapped where the errno map says).
class posix_dir::iterator final : public posix_dir::stat_iterator {
 public:
  struct StreamCloser {
    void operator()(DIR* stream) const noexcept;
  };
  using Stream = std::unique_ptr<DIR, StreamCloser>;

  iterator(const std::string& dirPath, Stream stream);

  bool Next() override;
  EntryKind GetKind() override;
  const char* GetNativeName() override { return entry_ ? entry_->d_name : nullptr; }

 protected:
  bool StatFile() override;
  bool AcquireAllocatedSize() override;

 private:
  // With a trailing '/', except for "/".
  std::string dirPath_;
  Stream stream_;
  dirent64* entry_ = nullptr;
};
