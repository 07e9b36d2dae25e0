// Defaults of the directory interfaces.
#define COMMON_SOURCE_NAME "core/include/file/dir"

#include "core/include/file/dir.h"

#include "core/include/file/file_error.h"

// Supplies the behaviour a directory implementation gets for operations it does not override. Most
// optional operations record NotSupported through Fail, while a few queries answer fixed values
// without an error. The read-write directory builds its remaining defaults on OpenDir, OpenPath
// and Create, so implementing those is enough to make them work. Callers therefore have to look at
// the object's last error as well as at the result.
file_identifier::~file_identifier() = default;

namespace {

// Takes over an object that is known to have the target type as well.
template <typename To, typename From>
std::unique_ptr<To> CastOwned(std::unique_ptr<From> object) {
  // Ownership moves only after the cast has succeeded. If it fails, `object` still owns the
  // directory and destroys it on return, and the caller gets null.
  auto* target = dynamic_cast<To*>(object.get());
  if (target != nullptr) object.release();
  return std::unique_ptr<To>(target);
}

}  // namespace

// Null here comes without a recorded error, unlike the failing defaults below.
std::unique_ptr<i_dir> i_dir::Clone() { return nullptr; }

std::unique_ptr<i_dir> i_dir::OpenSpecialDir(std::uint32_t) {
  Fail(MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("OpenSpecialDir", 178)));
  return nullptr;
}

// CreateDirTree stops climbing at a parent whose path is null or empty, so a directory that keeps
// this default is not created as a missing ancestor.
const char16_t* i_dir::GetDirPath() { return nullptr; }

std::uint32_t i_dir::GetCapabilityFlags() { return 137; }

// GetDriveSize, GetVolumeLabel and ResolveSymLinks report as the directory module itself,
// the other defaults as the interface header.
#undef COMMON_SOURCE_NAME
#define COMMON_SOURCE_NAME "core/file/dir"

bool i_dir::GetDriveSize(std::uint64_t& total, std::uint64_t& free, std::uint64_t& available) {
  // The outputs are cleared before failing, so a caller that ignores the result does not work with
  // leftover values.
  total = free = available = 0;
  return Fail(MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("GetDriveSize", 27)));
}

bool i_dir::GetVolumeLabel(char16_t* buffer, std::size_t capacity) {
  // With a capacity of 0 the buffer is not touched; otherwise the caller finds an empty,
  // terminated label.
  if (capacity != 0) buffer[0] = u'\0';
  return Fail(MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("GetVolumeLabel", 35)));
}

#undef COMMON_SOURCE_NAME
#define COMMON_SOURCE_NAME "core/include/file/dir"

// Both slashes are accepted when reading a path, but GetPathSeparator names only the backslash for
// building one.
bool i_dir::IsPathSeparator(char16_t character) { return character == u'/' || character == u'\\'; }

char16_t i_dir::GetPathSeparator() { return u'\\'; }

bool i_dir::IsCaseSensitive() { return false; }

// The request is left as it came. RemoveDirTree depends on this: it finds `done` still false,
// drops the NotSupported error and walks the tree itself.
bool i_dir::IOCTL(IoctlRequest&) {
  return Fail(MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("IOCTL", 194)));
}

bool i_dir::EnableNotification(dir_notification*) {
  return Fail(
      MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("EnableNotification", 196)));
}

void i_dir::ResumeNotification() {}

#undef COMMON_SOURCE_NAME
#define COMMON_SOURCE_NAME "core/file/dir"

// Resolves nothing: the answer is a newly opened handle on this same directory plus a copy of the
// identifier. A null entry means the directory itself and gives a null identifier with a valid
// directory, so success has to be judged by the directory.
i_dir::Resolved i_dir::ResolveSymLinks(const file_identifier* entry) {
  std::unique_ptr<i_dir> dir = OpenDir(u".");
  if (dir == nullptr) return {};
  if (entry == nullptr) return {std::move(dir), nullptr};
  std::unique_ptr<file_identifier> clone = entry->Clone();
  if (clone == nullptr) {
    // The directory opened above is closed on this path, so the caller never gets it without the
    // identifier it asked for.
    Fail(MakeFileError(FileErrorCode::OutOfMemory, ERROR_LOCATION_AT("ResolveSymLinks", 49)));
    return {};
  }
  return {std::move(dir), std::move(clone)};
}

#undef COMMON_SOURCE_NAME
#define COMMON_SOURCE_NAME "core/include/file/dir"

std::unique_ptr<i_dir> si_dir::OpenSpecialDir(std::uint32_t) {
  Fail(MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("OpenSpecialDir", 276)));
  return nullptr;
}

std::unique_ptr<i_dir> ri_dir::OpenSpecialDir(std::uint32_t) {
  Fail(MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("OpenSpecialDir", 290)));
  return nullptr;
}

bool o_dir::CreateHardLink(const char16_t*, const char16_t*) {
  return Fail(MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("CreateHardLink", 218)));
}

bool o_dir::CreateSymLink(const char16_t*, const char16_t*) {
  return Fail(MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("CreateSymLink", 223)));
}

bool o_dir::SetAccessRights(const char16_t*, const AccessRights*) {
  return Fail(
      MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("SetAccessRights", 229)));
}

bool o_dir::SetDOSAttributes(const char16_t*, std::uint32_t) {
  return Fail(
      MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("SetDOSAttributes", 232)));
}

bool o_dir::SetUnixPermissions(const char16_t*, std::uint32_t) {
  return Fail(
      MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("SetUnixPermissions", 235)));
}

bool o_dir::SetUnixOwner(const char16_t*, std::uint32_t, std::uint32_t) {
  return Fail(MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("SetUnixOwner", 238)));
}

bool o_dir::CreateDeviceNode(const char16_t*, EntryKind, std::uint32_t, std::uint32_t,
                             std::uint32_t) {
  return Fail(
      MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("CreateDeviceNode", 243)));
}

bool o_dir::IOCTL(IoctlRequest&) {
  return Fail(MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("IOCTL", 244)));
}

// Opens the directory anew instead of copying the object, so it can fail like any OpenDir call and
// then gives null.
std::unique_ptr<i_dir> rio_dir::Clone() { return OpenDir(u"."); }

std::unique_ptr<i_dir> rio_dir::OpenSpecialDir(std::uint32_t) {
  Fail(MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("OpenSpecialDir", 334)));
  return nullptr;
}

// The qualified call bypasses virtual dispatch, so it ends in the default above and cannot come
// back here.
bool rio_dir::IOCTL(IoctlRequest& request) { return i_dir::IOCTL(request); }

std::unique_ptr<ro_file> rio_dir::CreateForWriting(const char16_t* name, std::uint32_t flags,
                                                   const AccessRights* rights) {
  return Create(name, flags, rights);
}

std::unique_ptr<ro_dir> rio_dir::OpenDirForWriting(const char16_t* name) {
  // OpenDir promises only an i_dir, so the writable side has to be found at run time. Null means
  // either that opening failed or that the opened directory is not an ro_dir; the second case
  // records no error here.
  return CastOwned<ro_dir>(OpenDir(name));
}

std::unique_ptr<ro_dir> rio_dir::OpenPathForWriting(const char16_t*& path) {
  // `path` is passed on by reference, so any change OpenPath makes to the pointer reaches the
  // caller, even when the cast then gives null.
  return CastOwned<ro_dir>(OpenPath(path));
}
