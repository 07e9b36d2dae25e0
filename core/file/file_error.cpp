// Messages of the file error codes.
#include "core/include/file/file_error.h"

#include "core/common/localized_text.h"

namespace {

// Maps file error codes to localized messages and builds complete Error values from them.
// MakeFileError looks the text up through GetFileErrorMessage, which in turn goes through the
// switch here, so a new code needs its own case to get its own message.
Common::MessageKey MessageKeyOf(FileErrorCode code) noexcept {
  using Common::MessageKey;
  switch (code) {
    case FileErrorCode::ReadFailed:
      return MessageKey::FileReadFailed;
    case FileErrorCode::EndOfData:
      return MessageKey::FileEndOfData;
    case FileErrorCode::WriteFailed:
      return MessageKey::FileWriteFailed;
    case FileErrorCode::NoSpace:
      return MessageKey::FileNoSpace;
    case FileErrorCode::SeekFailed:
      return MessageKey::FileSeekFailed;
    case FileErrorCode::OutOfMemory:
      return MessageKey::FileOutOfMemory;
    case FileErrorCode::OpenFailed:
      return MessageKey::FileOpenFailed;
    case FileErrorCode::RemoveFailed:
      return MessageKey::FileRemoveFailed;
    case FileErrorCode::RenameFailed:
      return MessageKey::FileRenameFailed;
    case FileErrorCode::CreateFailed:
      return MessageKey::FileCreateFailed;
    case FileErrorCode::NotReady:
      return MessageKey::FileNotReady;
    case FileErrorCode::ReadOnly:
      return MessageKey::FileReadOnly;
    case FileErrorCode::BadData:
      return MessageKey::FileBadData;
    case FileErrorCode::NotSupported:
      return MessageKey::FileNotSupported;
    case FileErrorCode::Cancelled:
      return MessageKey::FileCancelled;
    case FileErrorCode::NotFound:
      return MessageKey::FileNotFound;
    case FileErrorCode::AlreadyExists:
      return MessageKey::FileAlreadyExists;
    case FileErrorCode::AccessDenied:
      return MessageKey::FileAccessDenied;
    case FileErrorCode::LockFailed:
      return MessageKey::FileLockFailed;
    case FileErrorCode::BackupFailed:
      return MessageKey::FileBackupFailed;
    case FileErrorCode::RestoreFailed:
      return MessageKey::FileRestoreFailed;
    case FileErrorCode::KeyUnusable:
      return MessageKey::FileKeyUnusable;
    case FileErrorCode::SecurityNotRestored:
      return MessageKey::FileSecurityNotRestored;
    case FileErrorCode::PipeClosed:
      return MessageKey::FilePipeClosed;
  }
  // Reached by a value that matches no case, such as a number cast to the enum; it gets the
  // general read message, while MakeFileError still stores the code unchanged. With no default
  // label, compilers can warn about an enumerator that was left out.
  return MessageKey::FileReadFailed;
}

}  // namespace

const char16_t* GetFileErrorMessage(FileErrorCode code) noexcept {
  return Common::GetLocalizedText(MessageKeyOf(code));
}

// The tag, file, function and line come from the caller, so the error points to where it was
// raised and not to this helper.
Common::Error MakeFileError(FileErrorCode code, Common::LineTag tag, const char* file,
                            const char* function, std::uint32_t line) noexcept {
  return Common::Error(ToCode(code), GetFileErrorMessage(code), tag, file, function, line);
}
