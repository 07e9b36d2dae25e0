// Restore of one directory entry from backup chunks, Windows NT backup streams included.
#pragma once

#include <cstdint>
#include <memory>

#include "core/common/error.h"
#include "core/include/file/backup_stream.h"
#include "core/include/file/dir.h"

namespace RestoreHelpers {

// The 20-byte header of one record of a Windows NT backup stream.
struct WinntStreamHeader {
  std::uint32_t id;
  std::uint32_t attributes;
  std::uint64_t size;
  std::uint32_t nameSize;
};

inline constexpr std::uint32_t kWinntDataStream = 1;
inline constexpr std::uint32_t kWinntSparseBlock = 9;

class RestoreChunkProcessor {
 public:
  virtual ~RestoreChunkProcessor();

  // Applies one chunk; may take the reader out of `reader`.
  virtual Common::Error ProcessChunk(ChunkType type, std::unique_ptr<i_file>& reader,
                                     const BackupParameters& parameters) = 0;
  // The whole restore of the entry from the parameters' stream.
  virtual Common::Error DoRestore(const BackupParameters& parameters) = 0;
  // A hook for one stream record: NotSupported hands it to the built-in handling; success
  // means the hook consumed the record's name and data.
  virtual Common::Error ProcessWinntStream(i_file& reader, const WinntStreamHeader& header,
                                           BackupCallback* callback) = 0;
};

class RestoreTarget;

// Creates the entry as the chunks describe it and applies what they recorded. New entries
// are owner-only until the recorded owner and mode are applied; when the recorded state
// cannot be applied, the callback's answer to the question decides whether the entry is
// kept as it stands. A failed restore removes what it created, except a directory.
class CommonRestoreChunkProcessor : public RestoreChunkProcessor {
 public:
  // Both are borrowed for the processor's life.
  CommonRestoreChunkProcessor(ro_dir& dir, const char16_t* name);
  ~CommonRestoreChunkProcessor() override;

  Common::Error ProcessChunk(ChunkType type, std::unique_ptr<i_file>& reader,
                             const BackupParameters& parameters) override;
  Common::Error DoRestore(const BackupParameters& parameters) override;
  Common::Error ProcessWinntStream(i_file& reader, const WinntStreamHeader& header,
                                   BackupCallback* callback) override;

 protected:
  // The regular file being restored, or null.
  ro_file* GetFileTarget() noexcept;
  // Makes a new regular file (or truncates an existing one) with `mode`; null with the
  // reason stored in `dir`. The default goes through o_dir::Create.
  virtual std::unique_ptr<ro_file> CreateRegularFile(ro_dir& dir, const char16_t* name,
                                                     std::uint32_t mode);

 private:
  friend class RestoreTarget;

  Common::Error Fail(Common::Error error);
  Common::Error ProcessEntryType(i_file& reader);
  Common::Error ApplyRecordedState(const BackupParameters& parameters);
  int Ask4SecurityWriting(const BackupParameters& parameters);

  std::uint64_t modificationTime_ = 0;
  std::uint64_t creationTime_ = 0;
  std::uint32_t attributes_ = kUnknownValue;
  std::uint32_t gmfnValue_ = 0;
  std::uint32_t recordSize_ = 0;
  std::uint32_t kind_ = 0;
  std::uint32_t owner_ = kUnknownValue;
  std::uint32_t group_ = kUnknownValue;
  std::uint32_t mode_ = kUnknownValue;
  std::unique_ptr<RestoreTarget> target_;
};

}  // namespace RestoreHelpers

// Copies at most `limit` bytes of `reader` into `file`.
Common::Error RestorePlainStream(i_file& reader, o_file& file, std::uint64_t limit,
                                 BackupCallback* callback);

// Writes the data and sparse-block records of a Windows NT backup stream into `file`,
// leaving holes by seeking; other records go to the processor's hook first.
Common::Error RestoreWindowsStream(RestoreHelpers::RestoreChunkProcessor& processor,
                                   std::unique_ptr<i_file>& reader, ro_file& file,
                                   BackupCallback* callback);
