// The errno map of the POSIX file layer and its path errors.
#include "core/file/unix/posix_error.h"

#include <cerrno>

#include "core/common/error_info.h"
#include "core/include/file/file_error.h"

namespace {

using PathErrorInfo = Common::ErrorInfo<Common::TextField<"path">>;
using TwoPathErrorInfo = Common::ErrorInfo<Common::TextField<"path1">, Common::TextField<"path2">>;

// The condition that errno names, when it is one the callers know better than the
// operation's own code.
bool MapErrno(int errnoValue, std::uint32_t ownCode, FileErrorCode& mapped) noexcept {
  // EPERM, EACCES and ETXTBSY share one code, as do EBUSY, ENODEV and ENOMEDIUM, so the code alone
  // no longer tells them apart; the errno that is added as a sub-error still does. An errno
  // outside the list, such as EIO, keeps the operation's own code and leaves `mapped` unset.
  switch (errnoValue) {
    case EPERM:
    case EACCES:
    case ETXTBSY:
      // A refused lock request stays a lock failure.
      if (ownCode == ToCode(FileErrorCode::LockFailed)) return false;
      mapped = FileErrorCode::AccessDenied;
      return true;
    case ENOENT:
      mapped = FileErrorCode::NotFound;
      return true;
    case ENOMEM:
      mapped = FileErrorCode::OutOfMemory;
      return true;
    case EBUSY:
    case ENODEV:
    case ENOMEDIUM:
      mapped = FileErrorCode::NotReady;
      return true;
    case EEXIST:
      mapped = FileErrorCode::AlreadyExists;
      return true;
    case ENOSPC:
      mapped = FileErrorCode::NoSpace;
      return true;
    case EROFS:
      mapped = FileErrorCode::ReadOnly;
      return true;
    case EOPNOTSUPP:
      mapped = FileErrorCode::NotSupported;
      return true;
    default:
      return false;
  }
}

}  // namespace

Common::Error MakePosixFileError(std::uint32_t code, const char16_t* message, const char* path1,
                                 const char* path2, Common::LineTag tag, const char* file,
                                 const char* function, std::uint32_t line) noexcept {
  // Saved before anything else runs, because looking up a message or building the error may change
  // errno, and the value is needed twice: for the map here and for the cause added at the end.
  const int errnoValue = errno;
  FileErrorCode mapped;
  if (MapErrno(errnoValue, code, mapped)) {
    // Code and message are replaced together so that they keep describing the same condition. A
    // read that fails with EACCES, for example, leaves with AccessDenied and its text, not with
    // ReadFailed.
    code = ToCode(mapped);
    message = GetFileErrorMessage(mapped);
  }
  Common::Error error;
  if (path1 != nullptr && path2 != nullptr) {
    error = TwoPathErrorInfo::Make(code, message, path1, path2, tag, file, function, line);
  } else if (path1 != nullptr) {
    error = PathErrorInfo::Make(code, message, path1, tag, file, function, line);
  } else {
    // Also reached when only `path2` is given: a second path without a first one is dropped.
    error = Common::Error(code, message, tag, file, function, line);
  }
  // The cause carries the errno as it was, even when the map has already replaced the code.
  Common::AddPosixErrorAt(error, errnoValue, tag, file, function, line);
  return error;
}

Common::Error MakePosixFileError(FileErrorCode code, const char* path1, const char* path2,
                                 Common::LineTag tag, const char* file, const char* function,
                                 std::uint32_t line) noexcept {
  // The first look-up of a text may subscribe to the text bundle, which may change errno.
  const int errnoValue = errno;
  const char16_t* message = GetFileErrorMessage(code);
  // The overload called next reads errno as its first step, so the saved value must be back in
  // place by then.
  errno = errnoValue;
  return MakePosixFileError(ToCode(code), message, path1, path2, tag, file, function, line);
}

Common::Error MakeTwoPathError(std::uint32_t code, const char16_t* message, const char* path1,
                               const char* path2, Common::LineTag tag, const char* file,
                               const char* function, std::uint32_t line) noexcept {
  return TwoPathErrorInfo::Make(code, message, path1, path2, tag, file, function, line);
}

Common::Error MakePathError(std::uint32_t code, const char16_t* message, const char* path,
                            Common::LineTag tag, const char* file, const char* function,
                            std::uint32_t line) noexcept {
  return PathErrorInfo::Make(code, message, path, tag, file, function, line);
}
