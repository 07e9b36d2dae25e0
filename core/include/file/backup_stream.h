// The container of backup chunks that a caller supplies, its chunk types and payload layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/common/error.h"
#include "core/common/non_copyable.h"
#include "core/include/file/file.h"

// The type of a chunk; a restore skips codes it does not know.
enum class ChunkType : std::uint8_t {
  Attributes = 1,          // u32 attribute word, 0x10 marks a directory
  WindowsStream = 2,       // content as Windows NT backup stream records
  Reserved = 3,            // refused before the entry exists, otherwise skipped
  PlainData = 4,           // the file's bytes
  Times = 5,               // u64 modification and creation times in milliseconds
  EntryType = 6,           // EntryTypeRecord and its extra bytes
  ExtendedAttributes = 7,  // extended attribute records
  InodeFlags = 8,          // u32 inode flags
  GmfnValue = 10,          // u32 value of the "GMFN" request
};

// The fixed words at the start of a ChunkType::EntryType payload, all little-endian u32:
// size of the whole record, EntryKind, owner, group, mode (0xFFFFFFFF when unknown). Device
// nodes add major and minor; symbolic links add a u16 length and the UTF-16 text with a zero.
inline constexpr std::size_t kEntryTypeRecordSize = 20;
inline constexpr std::size_t kDeviceTypeRecordSize = 28;
inline constexpr std::uint32_t kUnknownValue = 0xFFFFFFFF;
inline constexpr std::uint32_t kDirectoryAttribute = 0x10;

// A payload buffer: the payload is buffer + offset up to buffer + offset + size; the bytes
// before the offset belong to the writer that made it.
class raw_data : private Common::NonCopyable {
 public:
  raw_data(std::unique_ptr<std::uint8_t[]> bytes, std::uint64_t payloadSize,
           std::uint64_t payloadOffset) noexcept
      : buffer(std::move(bytes)), size(payloadSize), offset(payloadOffset) {}
  virtual ~raw_data();

  std::uint8_t* Payload() noexcept { return buffer.get() + offset; }

  std::unique_ptr<std::uint8_t[]> buffer;
  std::uint64_t size;
  std::uint64_t offset;
};

class raw_data_allocator {
 public:
  // A buffer with room for `size` payload bytes, or null when memory ran out.
  virtual std::unique_ptr<raw_data> Allocate(std::uint64_t size) = 0;

 protected:
  ~raw_data_allocator() = default;
};

// One chunk being written; destroying the writer ends the chunk.
class chunk_writer : public virtual file_object {
 public:
  // Appends the payload; may take the buffer, leaving `data` null. False with the failure
  // stored.
  virtual bool WriteData(std::unique_ptr<raw_data>& data) = 0;
  virtual raw_data_allocator& GetAllocator() = 0;
};

// The caller's container: chunks come back in the order they were written, with their types.
class backup_stream : public virtual file_object {
 public:
  // Null with the reason stored.
  virtual std::unique_ptr<chunk_writer> CreateChunk(ChunkType type) = 0;
  // The next chunk's payload, positioned at its start; null when no chunk is left or with a
  // failure stored.
  virtual std::unique_ptr<i_file> NextChunk(ChunkType& type) = 0;
};

class BackupCallback {
 public:
  virtual ~BackupCallback();
  virtual void ReportProgress(std::uint64_t bytes) = 0;
  virtual bool IsCancelled() = 0;
  // How a restore goes on after `error` on `path`: 0 stops it, 2 ends it at once, any other
  // answer goes on.
  virtual int Ask(const Common::Error& error, const char16_t* path) = 0;
};

// Flags of BackupParameters.
inline constexpr std::uint32_t kRestoreSkipTimes = 0x2;
inline constexpr std::uint32_t kBackupNoContent = 0x4;
inline constexpr std::uint32_t kBackupContentOnly = 0x8;

struct BackupParameters {
  backup_stream* stream;
  BackupCallback* callback;  // null: no progress, no cancelling, no questions
  std::uint32_t flags;
};
