// Chunked copy, directory trees and the typed control-request senders.
#define COMMON_SOURCE_NAME "core/file/utils"

#include "core/file/file_utils.h"

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/common/string.h"
#include "core/file/first_failure.h"
#include "core/include/file/dir_requests.h"
#include "core/include/file/file_error.h"
#include "core/include/file/file_requests.h"

namespace {

// Kinds that other implementations than the POSIX one report for links to directories.
constexpr std::uint32_t kDirectoryLinkKind = 150;
constexpr std::uint32_t kDirectoryJunctionKind = 151;

bool IsDirectoryLink(EntryKind kind) {
  const auto value = static_cast<std::uint32_t>(kind);
  return value == kDirectoryLinkKind || value == kDirectoryJunctionKind;
}

bool IsDirectoryKind(EntryKind kind) {
  return kind == EntryKind::Directory || IsDirectoryLink(kind);
}

bool IsFileKind(EntryKind kind) {
  return static_cast<std::uint32_t>(kind) < static_cast<std::uint32_t>(EntryKind::Directory);
}

// Runs `body`, turning what an implementation may throw into the answered error.
template <typename Body>
Common::Error Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const Common::Error& error) {
    return error;
  } catch (const std::bad_alloc&) {
    return MakeFileError(FileErrorCode::OutOfMemory, ERROR_LOCATION);
  }
}

// A subdirectory that can be changed as well as read; null when the implementation answers
// none or a directory that cannot be changed.
template <typename Name>
std::unique_ptr<rio_dir> OpenChangeableDir(rio_dir& dir, Name name) {
  std::unique_ptr<i_dir> opened = dir.OpenDir(name);
  auto* changeable = dynamic_cast<rio_dir*>(opened.get());
  if (changeable != nullptr) opened.release();
  return std::unique_ptr<rio_dir>(changeable);
}

// An existing directory is as good as a new one.
bool IsMade(const Common::Error& error) {
  return error.IsSuccess() || error.Contains(ToCode(FileErrorCode::AlreadyExists));
}

// A listing ends with EndOfData whose cause, if it has one, is errno 0; any other failure
// stopped it with entries left behind.
bool IsEndOfListing(const Common::Error& error) {
  if (error.GetCode() != ToCode(FileErrorCode::EndOfData)) return false;
  const Common::Error cause = error.GetSubError();
  return cause.IsSuccess() ||
         (cause.GetCode() == Common::kPosixErrorCode && cause.GetNumberField("code") == 0);
}

Common::Error CreateItself(rio_dir& dir, const AccessRights* rights) {
  dir.CreateDir(u".", rights);
  return TakeLastError(dir);
}

using Detail::FirstFailure;

}  // namespace

Common::Error SimpleCopyFile(i_file* source, o_file* destination, std::uint64_t& copied,
                             std::size_t chunkSize) noexcept {
  copied = 0;
  if (source == nullptr) {
    return MakeFileError(FileErrorCode::ReadFailed, ERROR_LOCATION_AT("SimpleCopyFile", 169));
  }
  if (destination == nullptr) {
    return MakeFileError(FileErrorCode::WriteFailed, ERROR_LOCATION_AT("SimpleCopyFile", 171));
  }
  if (chunkSize == 0) chunkSize = kDefaultCopyChunkSize;
  return Guarded([&] {
    const auto buffer = std::make_unique_for_overwrite<std::byte[]>(chunkSize);
    for (;;) {
      std::uint64_t count = 0;
      source->Read(buffer.get(), chunkSize, count);
      if (!source->GetLastError().IsSuccess()) return TakeLastError(*source);
      // Only a read that brings nothing ends the data: pipes and network files answer
      // short reads in the middle of it.
      if (count == 0) return Common::Error();
      destination->Write(buffer.get(), count);
      if (!destination->GetLastError().IsSuccess()) return TakeLastError(*destination);
      copied += count;
    }
  });
}

Common::Error SimpleCopyFile(i_file* source, o_file* destination, std::size_t chunkSize) noexcept {
  std::uint64_t copied = 0;
  return SimpleCopyFile(source, destination, copied, chunkSize);
}

Common::Error CreateDirTree(rio_dir& dir, const AccessRights* rights) noexcept {
  return Guarded([&] {
    const bool exists = dir.GetSelfIterator(0) != nullptr;
    TakeLastError(dir);
    if (exists) return Common::Error();

    std::unique_ptr<rio_dir> parent = OpenChangeableDir(dir, u"..");
    Common::Error result = CreateItself(dir, rights);
    if (IsMade(result)) return Common::Error();

    // Climb until a creation succeeds, remembering the directories below it, nearest to the
    // successful one last.
    std::vector<rio_dir*> missing{&dir};
    std::vector<std::unique_ptr<rio_dir>> ancestors;
    while (parent != nullptr && parent->GetRelation(missing.back()) == kInsideDir) {
      const char16_t* path = parent->GetDirPath();
      if (path == nullptr || path[0] == u'\0') break;
      result = CreateItself(*parent, rights);
      if (IsMade(result)) {
        for (auto below = missing.rbegin(); below != missing.rend(); ++below) {
          result = CreateItself(**below, rights);
          if (!IsMade(result)) break;
        }
        break;
      }
      std::unique_ptr<rio_dir> grandparent = OpenChangeableDir(*parent, u"..");
      missing.push_back(parent.get());
      ancestors.push_back(std::move(parent));
      parent = std::move(grandparent);
    }
    return IsMade(result) ? Common::Error() : result;
  });
}

Common::Error RemoveDirTree(rio_dir& dir, bool keepRoot) noexcept {
  return Guarded([&] {
    // A directory that walks its own tree knows how to do it safely while entries change.
    TreeRemovalRequest request{{TreeRemovalRequest::kCode}, keepRoot, false};
    dir.IOCTL(request);
    Common::Error answer = TakeLastError(dir);
    if (request.done) return answer;

    struct Pending {
      rio_dir* dir;
      std::unique_ptr<rio_dir> owned;  // null for the caller's directory
      bool emptied;
    };

    // A link to a directory is removed, not emptied. A symbolic link is never followed:
    // without keep-root it is removed as the file it is, with keep-root there is nothing of
    // its own to empty; either way the content of its target survives.
    EntryKind rootKind = EntryKind::Directory;
    {
      const std::unique_ptr<i_dir::iterator> self = dir.GetSelfIterator(0);
      if (self != nullptr && self->GetLastError().IsSuccess()) rootKind = self->GetKind();
    }
    TakeLastError(dir);
    if (rootKind == EntryKind::SymbolicLink) {
      if (keepRoot) return Common::Error();
      dir.Remove(u".");
      return TakeLastError(dir);
    }

    FirstFailure failure;
    // The back is the next to work on, so the walk goes depth-first and every directory is
    // emptied before it is removed.
    std::vector<Pending> work;
    work.push_back({&dir, nullptr, IsDirectoryLink(rootKind)});
    while (!work.empty()) {
      if (!work.back().emptied) {
        work.back().emptied = true;
        rio_dir& current = *work.back().dir;
        std::unique_ptr<i_dir::iterator> entry = current.GetIterator();
        if (entry == nullptr) {
          failure.Record(current);
          continue;
        }
        std::vector<Common::String> files;
        for (; entry->GetLastError().IsSuccess(); entry->Next()) {
          const EntryKind kind = entry->GetKind();
          if (IsDirectoryKind(kind)) {
            std::unique_ptr<rio_dir> subdir = OpenChangeableDir(current, entry.get());
            if (subdir == nullptr) {
              failure.Record(current);
            } else {
              rio_dir* raw = subdir.get();
              work.push_back({raw, std::move(subdir), IsDirectoryLink(kind)});
            }
          } else if (IsFileKind(kind)) {
            files.emplace_back(entry->GetName());
          }
        }
        Common::Error end = TakeLastError(*entry);
        if (!IsEndOfListing(end)) failure.Record(std::move(end));
        entry.reset();
        for (const Common::String& name : files) {
          current.Remove(name.c_str());
          failure.Record(current);
        }
        continue;
      }
      Pending finished = std::move(work.back());
      work.pop_back();
      if (finished.owned == nullptr && keepRoot) break;
      finished.dir->RemoveDir(u".");
      failure.Record(*finished.dir);
    }
    return failure.Take();
  });
}

Common::Error GetUnixFileFlags(i_dir& dir, const char16_t* name, std::uint32_t& flags) noexcept {
  flags = 0;
  return Guarded([&] {
    const std::unique_ptr<ri_file> file = dir.OpenRead(name, 1);
    if (file == nullptr) return TakeLastError(dir);
    InodeFlagsRequest request{{InodeFlagsRequest::kGetCode}, 0};
    file->IOCTL(request);
    flags = request.flags;
    return TakeLastError(*file);
  });
}

Common::Error GetGmfnValue(o_dir& dir, const char16_t* name, std::uint32_t& value) noexcept {
  value = 0;
  return Guarded([&] {
    GmfnValueRequest request{{GmfnValueRequest::kGetCode}, name, 0};
    dir.IOCTL(request);
    value = request.value;
    return TakeLastError(dir);
  });
}

Common::Error SetGmfnValueByName(o_dir& dir, const char16_t* name, std::uint32_t value) noexcept {
  return Guarded([&] {
    GmfnValueRequest request{{GmfnValueRequest::kSetCode}, name, value};
    dir.IOCTL(request);
    return TakeLastError(dir);
  });
}

Common::Error SetGmfnValueOnFile(file_object& file, std::uint32_t value) noexcept {
  return Guarded([&] {
    GmfnFileValueRequest request{{GmfnFileValueRequest::kCode}, value};
    file.IOCTL(request);
    return TakeLastError(file);
  });
}
