// Backup and restore of entries of a POSIX directory with extended attributes and inode flags.
#define COMMON_SOURCE_NAME "core/file/unix/posix_backup"

#include "core/file/unix/posix_backup.h"

#include <fcntl.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "core/common/module_path.h"
#include "core/common/string.h"
#include "core/file/backup.h"
#include "core/file/file_utils.h"
#include "core/file/little_endian.h"
#include "core/file/restore.h"
#include "core/file/unix/native_name.h"
#include "core/file/unix/posix_error.h"
#include "core/include/file/file_error.h"

namespace {

// An attribute record: u16 name length with its zero, u64 value length, name, value.
constexpr std::size_t kXattrHeaderSize = 10;
// The kernel's limits on attribute names and values.
constexpr std::size_t kMaxXattrNameSize = 255;
constexpr std::uint64_t kMaxXattrValueSize = 65536;

// The attribute names of `path`, each with its zero; empty when the file system has none.
Common::Error ListXattrNames(const std::string& path, std::vector<char>& names) {
  names.clear();
  const auto fail = [&path](std::uint32_t line) {
    return MakePosixFileError(FileErrorCode::ReadFailed, path.c_str(), nullptr,
                              ERROR_LOCATION_AT("GetXAttrNameList", line));
  };
  // The size is asked for first, then the list is fetched. An attribute added between the two
  // calls makes the list too long for the buffer, so the second call fails with ERANGE and the
  // backup of this entry ends.
  const ssize_t size = llistxattr(path.c_str(), nullptr, 0);
  if (size < 0) return errno == ENOTSUP ? Common::Error() : fail(188);
  names.resize(static_cast<std::size_t>(size));
  if (size == 0) return Common::Error();
  const ssize_t listed = llistxattr(path.c_str(), names.data(), names.size());
  if (listed < 0) return fail(202);
  // A list that shrank meanwhile is still a whole list.
  names.resize(static_cast<std::size_t>(listed));
  return Common::Error();
}

// Chunk 7 with one record per attribute of `path`.
Common::Error BackupXattrs(const std::string& path, backup_stream& stream) {
  std::unique_ptr<chunk_writer> writer = stream.CreateChunk(ChunkType::ExtendedAttributes);
  if (writer == nullptr) return TakeLastError(stream);
  std::vector<char> names;
  Common::Error error = ListXattrNames(path, names);
  if (!error.IsSuccess()) return error;
  // Steps through names packed one after another. For "user.a\0user.bc\0", 15 bytes, the first
  // name has length 6 and moves start to 7, the second has length 7 and moves it to 15, which ends
  // the loop.
  for (std::size_t start = 0; start < names.size();) {
    const char* name = names.data() + start;
    const std::size_t nameLength = strnlen(name, names.size() - start);
    start += nameLength + 1;
    if (nameLength == 0) continue;
    std::size_t valueLength = 0;
    error = GetXattr(path.c_str(), name, nullptr, 0, valueLength);
    if (!error.IsSuccess()) return error;
    // Name "user.a" with a 3-byte value: the value starts at 10 + 6 + 1 = 17 and the record takes
    // 20 bytes. The name length stored in the header is 7, since it counts the zero.
    const std::size_t valueOffset = kXattrHeaderSize + nameLength + 1;
    std::unique_ptr<raw_data> data = writer->GetAllocator().Allocate(valueOffset + valueLength);
    if (data == nullptr) {
      return MakeFileError(FileErrorCode::OutOfMemory, ERROR_LOCATION_AT("BackupXattrs", 140));
    }
    std::uint8_t* record = data->Payload();
    // A value that shrank since the length query is recorded with its new length.
    error = GetXattr(path.c_str(), name, record + valueOffset, valueLength, valueLength);
    if (!error.IsSuccess()) return error;
    // The header is filled in after the value has been read because valueLength may have shrunk by
    // then; data->size comes from the same final length, so header and record agree.
    Common::StoreLittleEndian(record, static_cast<std::uint16_t>(nameLength + 1));
    Common::StoreLittleEndian(record + 2, static_cast<std::uint64_t>(valueLength));
    std::memcpy(record + kXattrHeaderSize, name, nameLength + 1);
    data->size = valueOffset + valueLength;
    if (!writer->WriteData(data) || !writer->GetLastError().IsSuccess()) {
      return TakeLastError(*writer);
    }
  }
  return Common::Error();
}

Common::Error WriteWordChunk(backup_stream& stream, ChunkType type, std::uint32_t value) {
  std::uint8_t payload[4];
  Common::StoreLittleEndian(payload, value);
  return WriteFixedChunk(stream, type, payload, sizeof payload);
}

// Attributes that a restore may go without: RestoreXattrs skips one of these when setting it fails
// as NotSupported, while another failure or another name ends the restore.
bool IsDroppableXattr(const char* name) {
  return std::strcmp(name, "security.selinux") == 0 || std::strcmp(name, "trusted.pfcache") == 0;
}

// The two texts the processor keeps, made before the common part that borrows the name.
struct PosixRestoreNames {
  Common::String dirPath_;
  Common::String name_;
};

// Adds extended attributes to the common restore and replaces how the regular file is made. The
// order of the bases matters: PosixRestoreNames is built before and destroyed after the common
// part, so the borrowed name_.c_str() stays valid for the processor's whole life.
class PosixRestoreChunkProcessor final : private PosixRestoreNames,
                                         public RestoreHelpers::CommonRestoreChunkProcessor {
 public:
  PosixRestoreChunkProcessor(ro_dir& dir, const char16_t* dirPath, const char16_t* name)
      : PosixRestoreNames{dirPath != nullptr ? dirPath : u"", name},
        CommonRestoreChunkProcessor(dir, name_.c_str()) {}

  Common::Error ProcessChunk(ChunkType type, std::unique_ptr<i_file>& reader,
                             const BackupParameters& parameters) override {
    if (dirPath_.empty()) {
      return MakeFileError(FileErrorCode::ReadFailed, ERROR_LOCATION_AT("ProcessChunk", 436));
    }
    // The common part goes first and may take the reader; a null reader afterwards means that
    // nothing is left to parse here.
    Common::Error error = CommonRestoreChunkProcessor::ProcessChunk(type, reader, parameters);
    if (!error.IsSuccess() || type != ChunkType::ExtendedAttributes || reader == nullptr) {
      return error;
    }
    // Attributes are set through an open descriptor, so a target that is not a regular posix_file
    // gets none: the chunk is passed over and the restore goes on as a success.
    auto* file = dynamic_cast<posix_file*>(GetFileTarget());
    if (file == nullptr) return Common::Error();
    return RestoreXattrs(*reader, file->GetDescriptor());
  }

 protected:
  // Never through a symbolic link that holds the entry's name.
  std::unique_ptr<ro_file> CreateRegularFile(ro_dir& dir, const char16_t* entryName,
                                             std::uint32_t mode) override {
    auto* posixDir = dynamic_cast<posix_dir*>(&dir);
    if (posixDir == nullptr) {
      return CommonRestoreChunkProcessor::CreateRegularFile(dir, entryName, mode);
    }
    const std::string native = ToNativeFileName(entryName);
    // A name without native form fails there as it would anywhere.
    if (native.empty()) return CommonRestoreChunkProcessor::CreateRegularFile(dir, entryName, mode);
    // Open is asked for automatic locking, so it holds O_TRUNC back until the lock is granted; an
    // existing file whose lock is refused keeps its content. With O_NOFOLLOW a link in the last
    // path component makes the open fail instead of truncating the link's target.
    return posixDir->Open(Common::JoinNativePath(posixDir->GetNativePath(), native),
                          O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW, false, mode);
  }

 private:
  Common::Error RestoreXattrs(i_file& reader, int fd) {
    const std::string path = ToNativeFileName(dirPath_.c_str()) + ToNativeFileName(name_.c_str());
    std::vector<char> value;
    for (;;) {
      std::uint8_t header[kXattrHeaderSize];
      std::uint64_t count = 0;
      // The count tells a proper end from a damaged one: 0 bytes at a record boundary finish the
      // chunk with success, 1 to 9 bytes are a header cut off in the middle and give EndOfData.
      if (!reader.Read(header, sizeof header, count) || !reader.GetLastError().IsSuccess()) {
        return TakeFailure(reader, ERROR_LOCATION_AT("ProcessChunk", 480));
      }
      if (count == 0) return Common::Error();
      if (count != sizeof header) {
        return MakeFileError(FileErrorCode::EndOfData, ERROR_LOCATION_AT("ProcessChunk", 474));
      }
      const auto nameSize = Common::LoadLittleEndian<std::uint16_t>(header);
      const auto valueSize = Common::LoadLittleEndian<std::uint64_t>(header + 2);
      // The recorded name size counts the zero, so it runs from 2 (one character) to 256. Both
      // sizes are checked before they are used to fill the name buffer and to size the value
      // buffer.
      if (nameSize < 2 || nameSize > kMaxXattrNameSize + 1 || valueSize > kMaxXattrValueSize) {
        return MakeFileError(FileErrorCode::BadData, ERROR_LOCATION_AT("ProcessChunk", 478));
      }
      char attributeName[kMaxXattrNameSize + 2];
      if (!reader.Read(attributeName, nameSize)) {
        return TakeFailure(reader, ERROR_LOCATION_AT("ProcessChunk", 480));
      }
      // This added zero stops strlen when the recorded bytes hold none; at the largest size, 256,
      // it lands in the last of the 257 bytes. A proper "user.a\0" has nameSize 7 and strlen 6;
      // without its own zero strlen would answer 7 and the record is refused.
      attributeName[nameSize] = '\0';
      // The recorded zero must end the name: a zero inside it would set another attribute.
      if (std::strlen(attributeName) != nameSize - 1u) {
        return MakeFileError(FileErrorCode::BadData, ERROR_LOCATION_AT("ProcessChunk", 482));
      }
      value.resize(valueSize);
      if (valueSize != 0 && !reader.Read(value.data(), valueSize)) {
        return TakeFailure(reader, ERROR_LOCATION_AT("ProcessChunk", 480));
      }
      // Flag 0 creates the attribute or replaces one already there.
      if (fsetxattr(fd, attributeName, value.data(), valueSize, 0) != 0) {
        Common::Error error = MakePosixFileError(FileErrorCode::WriteFailed, path.c_str(),
                                                 attributeName, ERROR_LOCATION_AT("SetXattr", 172));
        if (error.GetCode() != ToCode(FileErrorCode::NotSupported) ||
            !IsDroppableXattr(attributeName)) {
          return error;
        }
      }
    }
  }
};

// Writes the attribute chunk for any kind of entry, then the two word chunks for regular files and
// directories. A failure to read attributes ends the backup, whereas a word that is zero or cannot
// be read just leaves its chunk out.
Common::Error BackupPosixExtras(posix_dir& dir, const file_identifier* entry,
                                const BackupParameters& parameters) {
  std::unique_ptr<i_dir::iterator> iterator =
      entry != nullptr ? dir.GetIterator(entry) : dir.GetSelfIterator(0);
  if (iterator == nullptr) return TakeLastError(dir);
  Common::String widePath = dir.GetDirPath();
  if (entry != nullptr) widePath += iterator->GetName();
  const std::string path = ToNativeFileName(widePath.c_str());
  backup_stream& stream = *parameters.stream;
  Common::Error error = BackupXattrs(path, stream);
  if (!error.IsSuccess()) return error;

  const EntryKind kind = iterator->GetKind();
  if (kind != EntryKind::RegularFile && kind != EntryKind::Directory) return Common::Error();
  // The directory itself is "." below itself, never an entry that shares its name.
  const char16_t* name = entry != nullptr ? iterator->GetName() : u".";
  std::uint32_t flags = 0;
  if (GetUnixFileFlags(dir, name, flags).IsSuccess() && flags != 0) {
    error = WriteWordChunk(stream, ChunkType::InodeFlags, flags);
    if (!error.IsSuccess()) return error;
  }
  std::uint32_t value = 0;
  if (GetGmfnValue(dir, name, value).IsSuccess() && value != 0) {
    error = WriteWordChunk(stream, ChunkType::GmfnValue, value);
    if (!error.IsSuccess()) return error;
  }
  return Common::Error();
}

}  // namespace

// BackupXattrs calls this twice per attribute, first for the length and then for the value. `size`
// is a copy, so a caller may pass one variable as both size and length. On failure length is 0.
Common::Error GetXattr(const char* path, const char* name, void* buffer, std::size_t size,
                       std::size_t& length) {
  ssize_t answered = lgetxattr(path, name, buffer, size);
  // With a buffer of size 0 the call answers the length instead of failing for a value
  // that grew.
  if (buffer != nullptr && answered > static_cast<ssize_t>(size)) {
    errno = ERANGE;
    answered = -1;
  }
  if (answered < 0) {
    length = 0;
    return MakePosixFileError(FileErrorCode::ReadFailed, path, name,
                              ERROR_LOCATION_AT("GetXattr", 155));
  }
  length = static_cast<std::size_t>(answered);
  return Common::Error();
}

// The common chunks have to succeed before the extras are tried. A bad_alloc thrown on the way
// comes out as an OutOfMemory error, not as an exception.
Common::Error PosixBackupFile(posix_dir& dir, const file_identifier* entry,
                              const BackupParameters& parameters) {
  try {
    Common::Error error = CommonBackupFile(dir, entry, parameters);
    if (!error.IsSuccess()) return error;
    return BackupPosixExtras(dir, entry, parameters);
  } catch (const std::bad_alloc&) {
    return MakeFileError(FileErrorCode::OutOfMemory, ERROR_LOCATION_AT("PosixBackupFile", 120));
  }
}

Common::Error PosixRestoreFile(ro_dir& dir, const char16_t* dirPath, const char16_t* name,
                               const BackupParameters& parameters) {
  Common::Error error;
  try {
    if (name == nullptr || name[0] == u'\0') {
      error =
          MakeFileError(FileErrorCode::CreateFailed, ERROR_LOCATION_AT("PosixRestoreFile", 540));
    } else {
      PosixRestoreChunkProcessor processor(dir, dirPath, name);
      error = processor.DoRestore(parameters);
    }
  } catch (const std::bad_alloc&) {
    error = MakeFileError(FileErrorCode::OutOfMemory, ERROR_LOCATION_AT("PosixRestoreFile", 545));
  }
  // An error that is already RestoreFailed goes out as it is, so the wrapper is not doubled; any
  // other, such as OutOfMemory from the catch above, becomes the sub-error of a new RestoreFailed.
  if (error.IsSuccess() || error.GetCode() == ToCode(FileErrorCode::RestoreFailed)) return error;
  Common::Error wrapped =
      MakeFileError(FileErrorCode::RestoreFailed, ERROR_LOCATION_AT("PosixRestoreFile", 559));
  wrapped.AddSubError(error);
  return wrapped;
}
