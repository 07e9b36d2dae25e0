// Restore of one directory entry from backup chunks, Windows NT backup streams included.
#define COMMON_SOURCE_NAME "core/file/backup"

#include "core/file/restore.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/common/assert.h"
#include "core/common/string.h"
#include "core/file/file_utils.h"
#include "core/file/little_endian.h"
#include "core/include/file/dir_requests.h"
#include "core/include/file/file_error.h"
#include "core/include/file/file_requests.h"

namespace {

// Upper bound of one read or write and the size of the buffers made below. SkipBytes and CopyBytes
// are handed a bare pointer, so their callers must give them a buffer of at least this many bytes.
constexpr std::uint64_t kPieceSize = 16384;
// Stands for "nothing created yet"; every other state is the number of an entry kind.
constexpr std::uint32_t kUnknownState = 0xFFFFFFFF;
constexpr std::uint32_t kDirectoryState = static_cast<std::uint32_t>(EntryKind::Directory);
// The longest type record: a link text of 0xFFFF units with its length and zero.
constexpr std::uint32_t kMaxTypeRecordSize = 2 * 0xFFFF + 24;
// Owner-only until the recorded owner and mode are applied.
constexpr std::uint32_t kOwnerOnlyFileMode = 0600;
constexpr std::uint32_t kOwnerOnlyDirMode = 0700;
// Masks a recorded mode down to the owner's bits: 04755 becomes 0700, which drops the set-id bit
// along with group and other access.
constexpr std::uint32_t kOwnerModeBits = 0700;

bool IsCancelled(BackupCallback* callback) {
  return callback != nullptr && callback->IsCancelled();
}

// A plain read of up to `size` bytes.
Common::Error ReadSome(i_file& reader, void* buffer, std::uint64_t size, std::uint64_t& count) {
  // Success with `count` 0 is how callers recognise the end of the data. Both the result and the
  // last error are checked, so an error left behind by a read that answers true still counts as a
  // failure.
  count = 0;
  if (!reader.Read(buffer, size, count) || !reader.GetLastError().IsSuccess()) {
    return TakeFailure(reader, ERROR_LOCATION_AT("TakeFailure", 60));
  }
  return Common::Error();
}

// An exact-size read.
Common::Error ReadExactly(i_file& reader, void* buffer, std::uint64_t size) {
  if (!reader.Read(buffer, size)) return TakeFailure(reader, ERROR_LOCATION_AT("TakeFailure", 60));
  return Common::Error();
}

Common::Error WriteExactly(o_file& file, const void* data, std::uint64_t size) {
  if (!file.Write(data, size)) return TakeFailure(file, ERROR_LOCATION_AT("TakeFailure", 60));
  return Common::Error();
}

Common::Error SeekForward(ro_file& file, std::uint64_t delta) {
  // The returned position is ignored and a failure is taken from the last error. Callers pass
  // distances no larger than the greatest signed 64-bit value, so the cast cannot turn a forward
  // seek into a backward one.
  file.SeekCurrent(static_cast<std::int64_t>(delta));
  return TakeLastError(file);
}

// Reads and drops `size` bytes in pieces, checking for cancelling before each.
Common::Error SkipBytes(i_file& reader, std::uint64_t size, BackupCallback* callback,
                        std::uint8_t* buffer) {
  // A size of 40000 is read as 16384, 16384 and 7232 bytes. The piece is never larger than what is
  // left, so the subtraction ends exactly at 0.
  while (size != 0) {
    if (IsCancelled(callback)) {
      return MakeFileError(FileErrorCode::Cancelled,
                           ERROR_LOCATION_AT("RestoreWindowsStream", 745));
    }
    const std::uint64_t piece = std::min(size, kPieceSize);
    Common::Error error = ReadExactly(reader, buffer, piece);
    if (!error.IsSuccess()) return error;
    size -= piece;
  }
  return Common::Error();
}

// Copies exactly `size` bytes from the reader's position to the file's position; a source that
// ends early is a failure. On failure or cancelling, the pieces written so far stay in the file,
// and removing it is left to the owner of the entry.
Common::Error CopyBytes(i_file& reader, o_file& file, std::uint64_t size, BackupCallback* callback,
                        std::uint8_t* buffer) {
  while (size != 0) {
    if (IsCancelled(callback)) {
      return MakeFileError(FileErrorCode::Cancelled,
                           ERROR_LOCATION_AT("RestoreWindowsStream", 780));
    }
    const std::uint64_t piece = std::min(size, kPieceSize);
    Common::Error error = ReadExactly(reader, buffer, piece);
    if (!error.IsSuccess()) return error;
    if (IsCancelled(callback)) {
      return MakeFileError(FileErrorCode::Cancelled,
                           ERROR_LOCATION_AT("RestoreWindowsStream", 792));
    }
    error = WriteExactly(file, buffer, piece);
    if (!error.IsSuccess()) return error;
    // Progress counts bytes already written, so a piece whose write failed is not reported.
    if (callback != nullptr) callback->ReportProgress(piece);
    size -= piece;
  }
  return Common::Error();
}

}  // namespace

namespace RestoreHelpers {

RestoreChunkProcessor::~RestoreChunkProcessor() = default;

// The entry being restored: what was created, the open regular file and the failure that
// ends the restore.
class RestoreTarget {
 public:
  // Neither the directory nor the name is copied. Both must outlive the target, because the
  // destructor may still remove the entry through them.
  RestoreTarget(ro_dir& dir, const char16_t* name) : dir_(dir), name_(name) {}

  // Removes a half-restored entry. The file is closed first, since a platform such as Windows can
  // refuse to remove an open one. A directory is left in place because MayCreateDirectory also
  // accepts one that was there before, and an unknown state means there is no recorded creation to
  // undo.
  ~RestoreTarget() {
    fileTarget_.reset();
    if (state_ != kUnknownState && state_ != kDirectoryState && !error_.IsSuccess()) {
      dir_.Remove(name_);
    }
  }

  RestoreTarget(const RestoreTarget&) = delete;
  RestoreTarget& operator=(const RestoreTarget&) = delete;

  bool Failed() const noexcept { return !error_.IsSuccess(); }
  const Common::Error& GetError() const noexcept { return error_; }
  // Stores `error` as the failure (or success) and answers it.
  Common::Error Store(Common::Error error) {
    // Replaces whatever was stored, so storing success clears an earlier failure and thereby keeps
    // the destructor from removing the entry.
    error_ = std::move(error);
    return error_;
  }
  // Answers false so that the MayCreate methods can store a failure and return in one statement.
  bool StoreFailure(Common::Error error) {
    error_ = std::move(error);
    return false;
  }

  // Moves the directory's last error here; true when it is success or `tolerated`.
  bool TakeDirectoryError(std::uint32_t tolerated) {
    // This overwrites the stored error even with success. A caller that may already hold a failure
    // has to test Failed() first, or that failure is lost.
    error_ = TakeLastError(dir_);
    if (error_.IsSuccess() || error_.GetCode() == tolerated) {
      error_ = Common::Error();
      return true;
    }
    return false;
  }

  // May be asked repeatedly: both the attributes and the type record can announce a directory, and
  // the second request finds the state set and does nothing. A request for another kind after that
  // ends as BadData.
  bool MayCreateDirectory() {
    if (state_ == kDirectoryState) return true;
    if (state_ != kUnknownState) return WrongKind();
    const AccessRights rights{0, kOwnerOnlyDirMode};
    dir_.CreateDir(name_, &rights);
    if (!TakeDirectoryError(ToCode(FileErrorCode::AlreadyExists))) return false;
    state_ = kDirectoryState;
    return true;
  }

  // The processor creates the file, but a failure is expected in the directory's last error. State
  // and open file change together: `fileTarget_` is set exactly when the state becomes
  // RegularFile.
  bool MayCreateFile(CommonRestoreChunkProcessor& processor) {
    if (state_ == static_cast<std::uint32_t>(EntryKind::RegularFile)) return true;
    if (state_ != kUnknownState) return WrongKind();
    fileTarget_ = processor.CreateRegularFile(dir_, name_, kOwnerOnlyFileMode);
    const bool result = TakeDirectoryError(0);
    // The file pointer and the directory's error must tell the same story. No file and no error is
    // turned into CreateFailed, so the restore cannot go on without a target; a file that came
    // with an error is closed and the error stands.
    if ((fileTarget_ != nullptr) != result) {
      Common::AssertFailed("(FileTarget != 0) == result", COMMON_SOURCE_NAME, 965);
      if (fileTarget_ == nullptr) {
        return StoreFailure(
            MakeFileError(FileErrorCode::CreateFailed, ERROR_LOCATION_AT("MayCreate", 965)));
      }
      fileTarget_.reset();
      return false;
    }
    if (result) state_ = static_cast<std::uint32_t>(EntryKind::RegularFile);
    return result;
  }

  // Kinds are compared by number alone. A second record of the same kind is accepted without
  // creating anything, even if its device numbers differ.
  bool MayCreateNode(std::uint32_t kind, std::uint32_t mode, std::uint32_t major,
                     std::uint32_t minor) {
    if (state_ == kind) return true;
    if (state_ != kUnknownState) return WrongKind();
    // Owner-only until the recorded mode is applied at the end.
    dir_.CreateDeviceNode(name_, static_cast<EntryKind>(kind), mode & kOwnerModeBits, major, minor);
    if (!TakeDirectoryError(0)) return false;
    state_ = kind;
    return true;
  }

  bool MayCreateSymLink(const char16_t* text) {
    const auto link = static_cast<std::uint32_t>(EntryKind::SymbolicLink);
    if (state_ == link) return true;
    if (state_ != kUnknownState) return WrongKind();
    dir_.CreateSymLink(name_, text);
    if (!TakeDirectoryError(0)) return false;
    state_ = link;
    return true;
  }

  // Takes modification, creation and access time, where 0 means not recorded. A missing
  // modification time falls back to the creation time, and a missing access time to the
  // modification time: 0, 500, 0 becomes 500, 500, 500, while 700, 0, 0 becomes 700, 0, 700.
  void SetTimes(std::uint64_t t1, std::uint64_t t2, std::uint64_t t3) {
    if (Failed()) return;
    const std::uint64_t modification = t1 != 0 ? t1 : t2;
    const std::uint64_t access = t3 != 0 ? t3 : modification;
    // An open file gets its times through its own handle, where NotSupported counts as a failure.
    // Other entries are addressed by name through the directory, where NotSupported is tolerated.
    if (fileTarget_ != nullptr) {
      FileTimesRequest request{{FileTimesRequest::kCode}, modification, t2, access};
      fileTarget_->IOCTL(request);
      error_ = TakeLastError(*fileTarget_);
      return;
    }
    EntryTimesRequest request{{EntryTimesRequest::kCode}, name_, modification, t2, access};
    dir_.IOCTL(request);
    TakeDirectoryError(ToCode(FileErrorCode::NotSupported));
  }

  void ApplyGmfnValue(std::uint32_t value) {
    // No implementation answers these requests; the outcome is of no use.
    if (fileTarget_ != nullptr) {
      SetGmfnValueOnFile(*fileTarget_, value);
    } else {
      SetGmfnValueByName(dir_, name_, value);
    }
  }

  std::uint32_t State() const noexcept { return state_; }
  ro_file* FileTarget() const noexcept { return fileTarget_.get(); }
  ro_dir& Dir() const noexcept { return dir_; }
  const char16_t* Name() const noexcept { return name_; }

 private:
  // Reached when a chunk asks for a different kind than the one already created. The stored
  // BadData ends the restore.
  bool WrongKind() {
    return StoreFailure(
        MakeFileError(FileErrorCode::BadData, ERROR_LOCATION_AT("MayCreate", 1093)));
  }

  // Changes once, after a creation has succeeded, which is what lets the destructor tell whether
  // there is an entry to remove.
  std::uint32_t state_ = kUnknownState;
  ro_dir& dir_;
  const char16_t* name_;
  std::unique_ptr<ro_file> fileTarget_;
  // Has two uses: a failure here ends the chunk loop in DoRestore, and one still present at
  // destruction causes the removal of a non-directory entry.
  Common::Error error_;
};

CommonRestoreChunkProcessor::CommonRestoreChunkProcessor(ro_dir& dir, const char16_t* name)
    : target_(std::make_unique<RestoreTarget>(dir, name)) {}

// Defined here because destroying `target_` needs the complete RestoreTarget, whose destructor
// does the cleanup after a failed restore.
CommonRestoreChunkProcessor::~CommonRestoreChunkProcessor() = default;

// Null until a regular file has been created, and null for the other kinds of entry.
ro_file* CommonRestoreChunkProcessor::GetFileTarget() noexcept { return target_->FileTarget(); }

// Reports a failure by a null result together with the directory's last error, which MayCreateFile
// reads right after the call.
std::unique_ptr<ro_file> CommonRestoreChunkProcessor::CreateRegularFile(ro_dir& dir,
                                                                        const char16_t* name,
                                                                        std::uint32_t mode) {
  const AccessRights rights{0, mode};
  return dir.Create(name, 0, &rights);
}

// Stores the error as well as answering it. An error that was merely returned would leave the
// target looking successful, and its destructor would keep the partial entry.
Common::Error CommonRestoreChunkProcessor::Fail(Common::Error error) {
  return target_->Store(std::move(error));
}

// NotSupported here means "not handled" and makes RestoreWindowsStream treat the stream itself. An
// implementation that answers it must not have read from the reader; one that answers success must
// have consumed the whole stream, since the next bytes are read as a header.
Common::Error CommonRestoreChunkProcessor::ProcessWinntStream(i_file&, const WinntStreamHeader&,
                                                              BackupCallback*) {
  return MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("ProcessWinntStream", 1350));
}

// Reads the fixed part of the record, then the extra bytes its size announces, and creates the
// entry at once. Owner, group and mode are merely remembered for ApplyRecordedState.
Common::Error CommonRestoreChunkProcessor::ProcessEntryType(i_file& reader) {
  std::uint8_t fixed[kEntryTypeRecordSize];
  Common::Error error = ReadExactly(reader, fixed, sizeof fixed);
  if (!error.IsSuccess()) return Fail(std::move(error));
  // The size includes the fixed part itself. A smaller value still creates the entry, but
  // ApplyRecordedState then leaves owner and mode alone.
  recordSize_ = Common::LoadLittleEndian<std::uint32_t>(fixed);
  kind_ = Common::LoadLittleEndian<std::uint32_t>(fixed + 4);
  owner_ = Common::LoadLittleEndian<std::uint32_t>(fixed + 8);
  group_ = Common::LoadLittleEndian<std::uint32_t>(fixed + 12);
  mode_ = Common::LoadLittleEndian<std::uint32_t>(fixed + 16);

  std::vector<std::uint8_t> extra;
  if (recordSize_ > kEntryTypeRecordSize) {
    // Checked before the buffer is sized, so that a damaged size field cannot ask for up to 4 GiB.
    if (recordSize_ > kMaxTypeRecordSize) {
      return Fail(MakeFileError(FileErrorCode::BadData, ERROR_LOCATION_AT("ProcessChunk", 1290)));
    }
    extra.resize(recordSize_ - kEntryTypeRecordSize);
    error = ReadExactly(reader, extra.data(), extra.size());
    if (!error.IsSuccess()) return Fail(std::move(error));
  }
  RestoreTarget& target = *target_;
  // The results of the MayCreate calls are not looked at here: a failure is stored in the target,
  // and the loop in DoRestore stops on it although this method answers success.
  switch (kind_) {
    case 0:
    case 6:
      target.MayCreateFile(*this);
      break;
    case 1:
    case 2:
      // Device nodes carry two more 32-bit words, the major and minor numbers, hence 8 bytes.
      if (extra.size() < 8) {
        return Fail(MakeFileError(FileErrorCode::BadData, ERROR_LOCATION_AT("ProcessChunk", 1301)));
      }
      target.MayCreateNode(kind_, mode_, Common::LoadLittleEndian<std::uint32_t>(extra.data()),
                           Common::LoadLittleEndian<std::uint32_t>(extra.data() + 4));
      break;
    case 3:
    case 4:
      target.MayCreateNode(kind_, mode_, 0, 0);
      break;
    case 5: {
      // The length, the text and its zero unit must all lie within the record.
      const std::size_t length =
          extra.size() >= 2 ? Common::LoadLittleEndian<std::uint16_t>(extra.data()) : 0;
      // A text of 3 units needs 2 + 6 + 2 = 10 extra bytes. The length has 16 bits, so the sum
      // cannot overflow.
      if (extra.size() < 2 || extra.size() < 2 + 2 * length + 2) {
        return Fail(MakeFileError(FileErrorCode::BadData, ERROR_LOCATION_AT("ProcessChunk", 1318)));
      }
      Common::String text(length, u'\0');
      for (std::size_t i = 0; i < length; ++i) {
        text[i] = Common::LoadLittleEndian<std::uint16_t>(extra.data() + 2 + 2 * i);
      }
      target.MayCreateSymLink(text.c_str());
      break;
    }
    case kDirectoryState:
      target.MayCreateDirectory();
      break;
    default:
      Common::AssertFailed("!\"What type is it? You shall create this item.\"", COMMON_SOURCE_NAME,
                           1327);
      // If execution continues after the assertion, an unknown kind is restored as a regular file,
      // unless an earlier chunk has already created the entry.
      if (target.State() == kUnknownState) target.MayCreateFile(*this);
      break;
  }
  return Common::Error();
}

// Failures arrive in two ways: a broken payload is both stored and returned, while a failed
// creation or data copy is only stored and success is returned. DoRestore checks for both.
Common::Error CommonRestoreChunkProcessor::ProcessChunk(ChunkType type,
                                                        std::unique_ptr<i_file>& reader,
                                                        const BackupParameters& parameters) {
  RestoreTarget& target = *target_;
  switch (type) {
    case ChunkType::Attributes: {
      std::uint8_t payload[4];
      Common::Error error = ReadExactly(*reader, payload, sizeof payload);
      if (!error.IsSuccess()) return Fail(std::move(error));
      attributes_ = Common::LoadLittleEndian<std::uint32_t>(payload);
      // The directory is created right away, so that a data chunk coming later does not create a
      // regular file under the name.
      if ((attributes_ & kDirectoryAttribute) != 0) target.MayCreateDirectory();
      return Common::Error();
    }
    case ChunkType::WindowsStream:
    case ChunkType::PlainData: {
      // Data that comes before any type information implies a regular file.
      if (target.State() == kUnknownState && !target.MayCreateFile(*this)) return Common::Error();
      ro_file* file = target.FileTarget();
      // The entry exists but is not a regular file, so its data is passed over without an error.
      if (file == nullptr) return Common::Error();
      if (type == ChunkType::PlainData) {
        target.Store(RestorePlainStream(*reader, *file, std::numeric_limits<std::int64_t>::max(),
                                        parameters.callback));
      } else {
        // Ownership moves to a local, which leaves the caller's pointer null; the later reset in
        // DoRestore then has nothing to do.
        std::unique_ptr<i_file> taken = std::move(reader);
        target.Store(RestoreWindowsStream(*this, taken, *file, parameters.callback));
      }
      if (!target.Failed()) {
        // Flushing brings out write failures that were held back by buffering, while they can
        // still fail the restore.
        file->Flush();
        target.Store(TakeLastError(*file));
      }
      return Common::Error();
    }
    case ChunkType::Reserved:
      if (target.State() == kUnknownState) {
        return Fail(
            MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("ProcessChunk", 1249)));
      }
      return Common::Error();
    case ChunkType::Times: {
      // The payload stays unread, which does no harm: DoRestore drops this reader before it asks
      // for the next chunk.
      if ((parameters.flags & kRestoreSkipTimes) != 0) return Common::Error();
      std::uint8_t payload[16];
      Common::Error error = ReadExactly(*reader, payload, sizeof payload);
      if (!error.IsSuccess()) return Fail(std::move(error));
      modificationTime_ = Common::LoadLittleEndian<std::uint64_t>(payload);
      creationTime_ = Common::LoadLittleEndian<std::uint64_t>(payload + 8);
      return Common::Error();
    }
    case ChunkType::EntryType:
      return ProcessEntryType(*reader);
    case ChunkType::GmfnValue: {
      std::uint8_t payload[4];
      Common::Error error = ReadExactly(*reader, payload, sizeof payload);
      if (!error.IsSuccess()) return Fail(std::move(error));
      gmfnValue_ = Common::LoadLittleEndian<std::uint32_t>(payload);
      return Common::Error();
    }
    default:
      return Common::Error();
  }
}

// Asked about a failure of attributes or times as well as of owner and mode. The question is
// SecurityNotRestored with the real failure as its sub-error. Without a callback the answer is 2,
// which accepts the entry.
int CommonRestoreChunkProcessor::Ask4SecurityWriting(const BackupParameters& parameters) {
  if (parameters.callback == nullptr) return 2;
  Common::String path;
  // A directory that cannot tell its path leaves the bare entry name. The name is appended
  // directly, so a separator has to come from the directory's path.
  if (auto* dir = dynamic_cast<i_dir*>(&target_->Dir())) {
    if (const char16_t* dirPath = dir->GetDirPath()) path = dirPath;
  }
  path += target_->Name();
  Common::Error question = MakeFileError(FileErrorCode::SecurityNotRestored,
                                         ERROR_LOCATION_AT("Ask4SecurityWriting", 919));
  question.AddSubError(target_->GetError());
  return parameters.callback->Ask(question, path.c_str());
}

// Runs after the data is written, because writing would change the times and a restrictive
// recorded mode could hinder it. Once a step has failed, the later ones up to the question are
// skipped, so the callback is told the first failure.
Common::Error CommonRestoreChunkProcessor::ApplyRecordedState(const BackupParameters& parameters) {
  RestoreTarget& target = *target_;
  ro_dir& dir = target.Dir();
  const auto notSupported = ToCode(FileErrorCode::NotSupported);
  // No chunk has created anything, so the entry becomes an empty regular file.
  if (target.State() == kUnknownState && !target.MayCreateFile(*this)) return target.GetError();
  if (attributes_ != kUnknownValue) {
    dir.SetDOSAttributes(target.Name(), attributes_);
    target.TakeDirectoryError(notSupported);
  }
  if (modificationTime_ != 0 || creationTime_ != 0) {
    target.SetTimes(modificationTime_, creationTime_, 0);
  }
  if (recordSize_ >= kEntryTypeRecordSize && !target.Failed()) {
    // The owner comes before the mode: on Unix a change of owner can clear the set-id bits, and a
    // mode set first would open the entry while it still has the wrong owner. If the owner cannot
    // be set, for a reason other than NotSupported, the mode is not applied.
    dir.SetUnixOwner(target.Name(), owner_, group_);
    if (target.TakeDirectoryError(notSupported)) {
      // An unknown mode would set every permission and the set-id bits; the entry stays
      // owner-only instead.
      if (mode_ != kUnknownValue) {
        dir.SetUnixPermissions(target.Name(), mode_);
        target.TakeDirectoryError(notSupported);
      }
    }
  }
  if (target.Failed()) {
    // The callback decides: 0 fails the restore; 2 (and no callback) accepts the entry as it
    // stands, owner-only where the recorded mode was not applied; any other answer goes on
    // with the failure, which removes the entry.
    const int answer = Ask4SecurityWriting(parameters);
    if (answer == 0) return target.GetError();
    // Clearing the failure is what keeps the entry, since the destructor removes a file, node or
    // link while an error is stored.
    if (answer == 2) return target.Store(Common::Error());
    if (answer == 1) Common::AssertFailed("false", COMMON_SOURCE_NAME, 1184);
  }
  // 0 means no value, so a recorded 0 is not applied either.
  if (gmfnValue_ != 0) target.ApplyGmfnValue(gmfnValue_);
  return target.GetError();
}

// Takes the chunks in stream order, creating the entry and writing its data as they come, and
// leaves the recorded attributes, times, owner and mode to ApplyRecordedState at the end.
Common::Error CommonRestoreChunkProcessor::DoRestore(const BackupParameters& parameters) {
  RestoreTarget& target = *target_;
  if (parameters.stream == nullptr) {
    return Fail(MakeFileError(FileErrorCode::WriteFailed, ERROR_LOCATION_AT("DoRestore", 1130)));
  }
  backup_stream& stream = *parameters.stream;
  while (!target.Failed()) {
    if (IsCancelled(parameters.callback)) {
      return Fail(MakeFileError(FileErrorCode::Cancelled, ERROR_LOCATION_AT("DoRestore", 1143)));
    }
    ChunkType type{};
    std::unique_ptr<i_file> reader = stream.NextChunk(type);
    if (reader == nullptr) {
      // A stream that failed has not ended.
      Common::Error error = TakeLastError(stream);
      if (!error.IsSuccess()) return Fail(std::move(error));
      break;
    }
    Common::Error error = ProcessChunk(type, reader, parameters);
    // Released before the next call of NextChunk, so two readers of the same stream do not exist
    // side by side.
    reader.reset();
    if (!error.IsSuccess()) return Fail(std::move(error));
  }
  // A failure while reading chunks ends the restore without asking the callback, which is
  // consulted only about the recorded state.
  if (target.Failed()) return target.GetError();
  return ApplyRecordedState(parameters);
}

}  // namespace RestoreHelpers

// Copies until the reader is empty or `limit` bytes are written, and neither end is an error. With
// a limit of 20000 and full reads the pieces are 16384 and 3616 bytes; with a limit of 0 nothing
// is read.
Common::Error RestorePlainStream(i_file& reader, o_file& file, std::uint64_t limit,
                                 BackupCallback* callback) {
  std::vector<std::uint8_t> buffer(kPieceSize);
  std::uint64_t total = 0;
  while (total < limit) {
    if (IsCancelled(callback)) {
      return MakeFileError(FileErrorCode::Cancelled, ERROR_LOCATION_AT("RestorePlainStream", 283));
    }
    std::uint64_t count = 0;
    Common::Error error =
        ReadSome(reader, buffer.data(), std::min(limit - total, kPieceSize), count);
    if (!error.IsSuccess()) return error;
    if (count == 0) return Common::Error();
    if (IsCancelled(callback)) {
      return MakeFileError(FileErrorCode::Cancelled, ERROR_LOCATION_AT("RestorePlainStream", 298));
    }
    error = WriteExactly(file, buffer.data(), count);
    if (!error.IsSuccess()) return error;
    total += count;
    if (callback != nullptr) callback->ReportProgress(count);
  }
  return Common::Error();
}

// Walks a sequence of streams, each a 20-byte header followed by its content. Unnamed data and
// sparse blocks go into the file, and other streams are skipped unless the processor handles them.
Common::Error RestoreWindowsStream(RestoreHelpers::RestoreChunkProcessor& processor,
                                   std::unique_ptr<i_file>& reader, ro_file& file,
                                   BackupCallback* callback) {
  constexpr auto kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::vector<std::uint8_t> buffer(kPieceSize);
  // `end` is where the announced data ends and `position` is how far the file has been written,
  // both counted from the file's position at the start. `position` never exceeds `end`; a
  // difference between them is a hole still to be made.
  std::uint64_t end = 0;
  std::uint64_t position = 0;
  for (;;) {
    std::uint8_t bytes[20];
    std::uint64_t count = 0;
    Common::Error error = ReadSome(*reader, bytes, sizeof bytes, count);
    if (!error.IsSuccess()) return error;
    // Running out exactly between two streams is the normal end; 1 to 19 bytes are a header cut
    // short.
    if (count == 0) break;
    if (count < sizeof bytes) {
      return MakeFileError(FileErrorCode::EndOfData,
                           ERROR_LOCATION_AT("RestoreWindowsStream", 705));
    }
    // The fields are loaded one by one because the packed header has 20 bytes, while a struct with
    // an aligned 64-bit member would usually be padded to 24.
    const RestoreHelpers::WinntStreamHeader header{
        Common::LoadLittleEndian<std::uint32_t>(bytes),
        Common::LoadLittleEndian<std::uint32_t>(bytes + 4),
        Common::LoadLittleEndian<std::uint64_t>(bytes + 8),
        Common::LoadLittleEndian<std::uint32_t>(bytes + 16)};
    error = processor.ProcessWinntStream(*reader, header, callback);
    if (error.IsSuccess()) continue;
    if (error.GetCode() != ToCode(FileErrorCode::NotSupported)) return error;

    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    if (header.id == RestoreHelpers::kWinntDataStream && header.nameSize == 0) {
      // Plain data keeps offset 0, so it is accepted only while `end` is still 0; after 100 bytes
      // of data, another such stream is BadData.
      length = header.size;
    } else if (header.id == RestoreHelpers::kWinntSparseBlock && header.nameSize == 0) {
      // The size of a sparse block includes its leading 8-byte offset: a size of 108 means 100
      // bytes of data.
      if (header.size < 8) {
        return MakeFileError(FileErrorCode::BadData,
                             ERROR_LOCATION_AT("RestoreWindowsStream", 728));
      }
      std::uint8_t offsetBytes[8];
      error = ReadExactly(*reader, offsetBytes, sizeof offsetBytes);
      if (!error.IsSuccess()) return error;
      offset = Common::LoadLittleEndian<std::uint64_t>(offsetBytes);
      length = header.size - 8;
    } else {
      // Content and name are skipped in two calls because the sum of their sizes could overflow 64
      // bits.
      error = SkipBytes(*reader, header.size, callback, buffer.data());
      if (error.IsSuccess()) error = SkipBytes(*reader, header.nameSize, callback, buffer.data());
      if (!error.IsSuccess()) return error;
      continue;
    }
    // Data only moves forward, and no offset leaves the range of file positions.
    if (offset < end || offset > kMaxOffset || length > kMaxOffset - offset) {
      return MakeFileError(FileErrorCode::BadData, ERROR_LOCATION_AT("RestoreWindowsStream", 760));
    }
    // Set before the test for an empty block, so that a block of length 0 at offset 4096 still
    // extends the file to 4096 bytes through the step after the loop.
    end = offset + length;
    if (length == 0) continue;
    if (position < offset) {
      // Seeking over the gap leaves it unwritten, which lets a file system that supports sparse
      // files keep the hole.
      error = SeekForward(file, offset - position);
      if (!error.IsSuccess()) return error;
    }
    error = CopyBytes(*reader, file, length, callback, buffer.data());
    if (!error.IsSuccess()) return error;
    position = end;
  }
  if (position < end) {
    // A hole at the end: the last byte is written so that the file gets its full size.
    Common::Error error = SeekForward(file, end - position - 1);
    if (!error.IsSuccess()) return error;
    const std::uint8_t zero = 0;
    return WriteExactly(file, &zero, 1);
  }
  return Common::Error();
}
