// Backup of one directory entry as typed chunks: attributes, content, times and type record.
#define COMMON_SOURCE_NAME "core/file/backup"

#include "core/file/backup.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/common/error_info.h"
#include "core/common/string.h"
#include "core/file/little_endian.h"
#include "core/include/file/file_error.h"

// Turns one directory entry into a sequence of typed chunks on the caller's backup stream. The
// overload that takes a directory finds the entry, opens its content if that is to be copied, and
// hands both to the overload that writes attributes, content, times and type record in that order.
// Small payloads go through WriteFixedChunk, content through BackupPlainStream, and both fill
// buffers from the chunk writer's own allocator. The first failure ends the backup, and nothing
// here takes back chunks written before it.
raw_data::~raw_data() = default;

BackupCallback::~BackupCallback() = default;

namespace {

using BackupEntryErrorInfo =
    Common::ErrorInfo<Common::WideTextField<"path">, Common::WideTextField<"name">>;

// Also sets how often cancellation is polled and progress reported: 40000 bytes from a source that
// fills its reads go out as 16384, 16384 and 7232.
constexpr std::uint64_t kPieceSize = 16384;

bool IsCancelled(const BackupParameters& parameters) {
  return parameters.callback != nullptr && parameters.callback->IsCancelled();
}

std::size_t TextLength(const char16_t* text) {
  return text == nullptr ? 0 : std::char_traits<char16_t>::length(text);
}

// The type record of chunk 6; its first word counts the whole record.
std::vector<std::uint8_t> MakeEntryTypeRecord(i_dir::iterator& entry, EntryKind kind,
                                              std::uint32_t mode) {
  const char16_t* linkText = nullptr;
  std::size_t linkLength = 0;
  std::size_t size = kEntryTypeRecordSize;
  if (kind == EntryKind::CharacterDevice || kind == EntryKind::BlockDevice) {
    size = kDeviceTypeRecordSize;
  } else if (kind == EntryKind::SymbolicLink) {
    linkText = entry.GetSymLinkTarget();
    // The length field is 16 bits wide; a longer text is recorded as unknown.
    linkLength = TextLength(linkText);
    if (linkLength > 0xFFFF) linkLength = 0;
    // 22 bytes precede the text and two zero bytes, left by the zero-filled vector, follow it. A
    // target of 3 code units gives 30 bytes with the text at offsets 22 to 27; a missing or
    // overlong target gives 24.
    size = 2 * linkLength + 24;
  }
  std::vector<std::uint8_t> record(size);
  std::uint8_t* bytes = record.data();
  Common::StoreLittleEndian<std::uint32_t>(bytes, static_cast<std::uint32_t>(size));
  Common::StoreLittleEndian<std::uint32_t>(bytes + 4, static_cast<std::uint32_t>(kind));
  Common::StoreLittleEndian<std::uint32_t>(bytes + 8, entry.GetUnixOwner());
  Common::StoreLittleEndian<std::uint32_t>(bytes + 12, entry.GetUnixGroup());
  Common::StoreLittleEndian<std::uint32_t>(bytes + 16, mode);
  if (kind == EntryKind::CharacterDevice || kind == EntryKind::BlockDevice) {
    // The minor number ends at byte 28, so kDeviceTypeRecordSize must not be smaller than that.
    Common::StoreLittleEndian<std::uint32_t>(bytes + 20, entry.GetDeviceMajor());
    Common::StoreLittleEndian<std::uint32_t>(bytes + 24, entry.GetDeviceMinor());
  } else if (kind == EntryKind::SymbolicLink) {
    Common::StoreLittleEndian<std::uint16_t>(bytes + 20, static_cast<std::uint16_t>(linkLength));
    for (std::size_t i = 0; i < linkLength; ++i) {
      Common::StoreLittleEndian<std::uint16_t>(bytes + 22 + 2 * i, linkText[i]);
    }
  }
  return record;
}

}  // namespace

// The payload is copied, so the caller may pass a local array and reuse it afterwards. The outcome
// is read from the writer's last error, not from the result of WriteData.
Common::Error WriteFixedChunk(backup_stream& stream, ChunkType type, const void* payload,
                              std::size_t size) {
  std::unique_ptr<chunk_writer> writer = stream.CreateChunk(type);
  if (writer == nullptr) return TakeLastError(stream);
  std::unique_ptr<raw_data> data = writer->GetAllocator().Allocate(size);
  if (data == nullptr) {
    return MakeFileError(FileErrorCode::OutOfMemory, ERROR_LOCATION_AT("WriteFixedChunk", 72));
  }
  // An empty chunk may come with a null payload, which memcpy must not be given even for zero
  // bytes.
  if (size != 0) std::memcpy(data->Payload(), payload, size);
  writer->WriteData(data);
  return TakeLastError(*writer);
}

Common::Error BackupPlainStream(i_file& content, chunk_writer& writer,
                                const BackupParameters& parameters) {
  std::uint64_t total = 0;
  for (;;) {
    if (IsCancelled(parameters)) {
      return MakeFileError(FileErrorCode::Cancelled, ERROR_LOCATION_AT("BackupPlainStream", 242));
    }
    std::unique_ptr<raw_data> data = writer.GetAllocator().Allocate(kPieceSize);
    if (data == nullptr) {
      return MakeFileError(FileErrorCode::OutOfMemory, ERROR_LOCATION_AT("BackupPlainStream", 246));
    }
    std::uint64_t count = 0;
    content.Read(data->Payload(), data->size, count);
    // Checked before the count, so that a failed read that brought nothing is not mistaken for the
    // end of the content.
    if (!content.GetLastError().IsSuccess()) return TakeLastError(content);
    if (count == 0) return Common::Error();
    // Trims the buffer to the bytes really read; otherwise a short read would send the unused tail
    // along. Short reads do not end the loop, only an empty one does.
    data->size = count;
    // Polled again because the read may have taken long; the piece just read is then dropped
    // unwritten.
    if (IsCancelled(parameters)) {
      return MakeFileError(FileErrorCode::Cancelled, ERROR_LOCATION_AT("BackupPlainStream", 258));
    }
    if (!writer.WriteData(data) || !writer.GetLastError().IsSuccess()) {
      return TakeLastError(writer);
    }
    total += count;
    if (parameters.callback != nullptr) parameters.callback->ReportProgress(total);
  }
}

Common::Error CommonBackupFile(i_file* content, i_dir::iterator* entry,
                               const BackupParameters& parameters) {
  if (entry == nullptr) {
    return MakeFileError(FileErrorCode::OpenFailed, ERROR_LOCATION_AT("CommonBackupFile", 113));
  }
  if (parameters.stream == nullptr) {
    return MakeFileError(FileErrorCode::WriteFailed, ERROR_LOCATION_AT("CommonBackupFile", 117));
  }
  backup_stream& stream = *parameters.stream;
  const EntryKind kind = entry->GetKind();
  std::uint32_t attributes = entry->GetDOSAttributes();
  // Without stored attributes only the directory bit is derived, from kinds above 127. The derived
  // value also decides below whether a times chunk is written.
  if (attributes == kUnknownValue) {
    attributes = static_cast<std::uint32_t>(kind) > 127 ? kDirectoryAttribute : 0;
  }
  const bool contentOnly = (parameters.flags & kBackupContentOnly) != 0;
  if (!contentOnly) {
    std::uint8_t payload[4];
    Common::StoreLittleEndian(payload, attributes);
    Common::Error error = WriteFixedChunk(stream, ChunkType::Attributes, payload, sizeof payload);
    if (!error.IsSuccess()) return error;
  }
  if (content != nullptr) {
    // The writer lives only in this block, so the content chunk's writer is gone before the next
    // chunk is created.
    std::unique_ptr<chunk_writer> writer = stream.CreateChunk(ChunkType::PlainData);
    if (writer == nullptr) return TakeLastError(stream);
    Common::Error error = BackupPlainStream(*content, *writer, parameters);
    if (!error.IsSuccess()) return error;
  }
  if (contentOnly) return Common::Error();
  const std::uint32_t mode = entry->GetUnixMode();
  if ((attributes & kDirectoryAttribute) == 0) {
    const std::uint64_t modificationTime = entry->GetModificationTime();
    const std::uint64_t creationTime = entry->GetCreationTime();
    // One known time is enough for the chunk, and the other is then stored as 0.
    if (modificationTime != 0 || creationTime != 0) {
      std::uint8_t payload[16];
      Common::StoreLittleEndian(payload, modificationTime);
      Common::StoreLittleEndian(payload + 8, creationTime);
      Common::Error error = WriteFixedChunk(stream, ChunkType::Times, payload, sizeof payload);
      if (!error.IsSuccess()) return error;
    }
  }
  // Relies on the link and device kinds being numbered without a gap from CharacterDevice to
  // SymbolicLink. These get a type record even when the mode is unknown, since it carries the
  // device numbers or link target; other kinds need a known mode.
  const bool special = kind >= EntryKind::CharacterDevice && kind <= EntryKind::SymbolicLink;
  if (!special && mode == kUnknownValue) return Common::Error();
  const std::vector<std::uint8_t> record = MakeEntryTypeRecord(*entry, kind, mode);
  return WriteFixedChunk(stream, ChunkType::EntryType, record.data(), record.size());
}

Common::Error CommonBackupFile(i_dir& dir, const file_identifier* entry,
                               const BackupParameters& parameters) {
  std::unique_ptr<i_dir::iterator> iterator =
      entry != nullptr ? dir.GetIterator(entry) : dir.GetSelfIterator(0);
  if (iterator == nullptr) return TakeLastError(dir);
  const EntryKind kind = iterator->GetKind();
  // Kind 6 is a regular file as other systems record it.
  const bool regular = kind == EntryKind::RegularFile || static_cast<std::uint32_t>(kind) == 6;
  std::unique_ptr<ri_file> content;
  // A null `content` is how the other overload learns to write no content chunk. It stays null for
  // the directory itself, for links and devices, and when the caller asked for no content.
  if (entry != nullptr && regular && (parameters.flags & kBackupNoContent) == 0) {
    // Manual locking: the backup reads without taking the whole-file lock.
    content = dir.OpenRead(iterator.get(), 1);
    if (content == nullptr) return TakeLastError(dir);
  }
  Common::Error error = CommonBackupFile(content.get(), iterator.get(), parameters);
  if (error.IsSuccess()) return error;
  // Wraps only errors from writing the chunks; failing to find the entry or open its content
  // returns the directory's own error above. The iterator must still be alive here, as it supplies
  // the name.
  Common::Error wrapped = BackupEntryErrorInfo::Make(
      ToCode(FileErrorCode::BackupFailed), GetFileErrorMessage(FileErrorCode::BackupFailed),
      dir.GetDirPath(), iterator->GetName(), ERROR_LOCATION_AT("CommonBackupFile", 103));
  wrapped.AddSubError(error);
  return wrapped;
}
