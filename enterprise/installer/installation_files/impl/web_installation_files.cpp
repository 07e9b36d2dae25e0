// Installer files on an HTTP(S) server: opening sources, copies into targets and Extract.
#define COMMON_SOURCE_NAME "enterprise/installer/installation_files/web_installation_files"

#include "enterprise/installer/installation_files/impl/web_installation_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/common/guid.h"
#include "core/common/localized_text.h"
#include "core/common/string_utils.h"
#include "core/file/unix/posix_dir.h"
#include "core/file/unix/posix_error.h"
#include "core/include/file/file_error.h"
#include "enterprise/installer/installation_files/impl/installation_urls.h"
#include "enterprise/installer/installation_files/impl/null_progress_callback.h"
#include "vindal/common/impl/string_format.h"

namespace EnterpriseInstaller {
namespace {

Common::String DirPathOf(i_dir& directory) {
  const char16_t* path = directory.GetDirPath();
  return path != nullptr ? path : u"";
}

Common::Error MakeTargetError(std::uint32_t code, Common::MessageKey key,
                              const Common::String& name, i_dir& directory,
                              const Common::Error& cause, Common::LineTag tag, const char* file,
                              const char* function, std::uint32_t line) {
  Vindal::StringFormat text(Common::GetLocalizedText(key));
  text.Arg(name).Arg(DirPathOf(directory));
  Common::Error error(code, text.GetText().c_str(), tag, file, function, line);
  error.AddSubError(cause);
  return error;
}

Common::Error MakeNotFetched(const Common::String& name, const Common::Error& cause,
                             Common::LineTag tag, const char* file, const char* function,
                             std::uint32_t line) {
  Vindal::StringFormat text(Common::GetLocalizedText(Common::MessageKey::InstallerFileNotFetched));
  text.Arg(name);
  Common::Error error(kFileNotFetched, text.GetText().c_str(), tag, file, function, line);
  error.AddSubError(cause);
  return error;
}

bool IsMissingFileError(const Common::Error& error) {
  const std::uint32_t code = error.GetCode();
  return code == ToCode(FileErrorCode::OpenFailed) || code == ToCode(FileErrorCode::NotFound);
}

// The private file that Extract fills beside the final name: nobody may see it grow, run it
// or swap it for a link, and it goes unless Commit renamed it over the name.
class PartFile : Common::NonCopyable {
 public:
  PartFile(posix_dir& directory, const Common::String& name)
      : directory_(directory), name_(name), partName_(MakePartName(name)) {
    file_ = directory_.CreateExclusive(partName_.c_str(), 0, 0600);
  }
  ~PartFile() {
    file_.reset();
    if (!committed_) static_cast<void>(directory_.Remove(partName_.c_str()));
  }

  posix_file* Get() const noexcept { return file_.get(); }

  // Syncs the bytes, makes the file executable for its owner only and renames it over the
  // final name; the failure, empty on success.
  Common::Error Commit() {
    const int fd = file_->GetDescriptor();
    const std::string path = Common::Utf16ToUtf8String(partName_.c_str());
    struct stat status {};
    if (fsync(fd) != 0) {
      return MakePosixFileError(FileErrorCode::WriteFailed, path.c_str(), nullptr,
                                ERROR_LOCATION_AT("Extract", __LINE__));
    }
    if (fchmod(fd, 0700) != 0 || fstat(fd, &status) != 0 || (status.st_mode & 07777) != 0700) {
      return MakePosixFileError(FileErrorCode::AccessDenied, path.c_str(), nullptr,
                                ERROR_LOCATION_AT("Extract", __LINE__));
    }
    // Closed first: a file still open for writing could not be started.
    file_.reset();
    if (!directory_.Rename(partName_.c_str(), name_.c_str())) return directory_.GetLastError();
    committed_ = true;
    return Common::Error();
  }

 private:
  static Common::String MakePartName(const Common::String& name) {
    Common::Guid guid;
    Common::GenerateGuid(guid);
    Common::String part = name;
    part += u'.';
    part += Common::StringFromUtf8(Common::GuidToString(guid).c_str());
    part += u".part";
    return part;
  }

  posix_dir& directory_;
  Common::String name_;
  Common::String partName_;
  std::unique_ptr<posix_file> file_;
  bool committed_ = false;
};

}  // namespace

WebInstallationFiles::WebInstallationFiles(const Common::String& baseUrl, const std::string& caFile,
                                           std::shared_ptr<Network::HttpProxySettings> proxy,
                                           std::shared_ptr<QueryRetry> retry)
    : baseUrl_(baseUrl),
      temporaryDirectory_(true),
      caFile_(caFile),
      proxy_(std::move(proxy)),
      retry_(std::move(retry)),
      cancel_(std::make_shared<Common::Event>(true, false)) {}

WebInstallationFiles::~WebInstallationFiles() = default;

void WebInstallationFiles::Cancel() noexcept { cancel_->Set(); }

std::unique_ptr<WebFile> WebInstallationFiles::OpenSource(const Common::String& name,
                                                          std::shared_ptr<QueryRetry> retry) {
  const std::string url = Common::Utf16ToUtf8String(JoinUrl(baseUrl_, name).c_str());
  auto source = std::make_unique<WebFile>(url, caFile_, proxy_, std::move(retry), cancel_);
  if (!source->GetLastError().IsSuccess()) {
    throw MakeNotFetched(name, TakeLastError(*source), ERROR_LOCATION_AT("OpenSource", __LINE__));
  }
  return source;
}

std::unique_ptr<ri_file> WebInstallationFiles::OpenFile(const Common::String& name) {
  return OpenSource(name, retry_);
}

Common::String WebInstallationFiles::GetUrl(const Common::String& name) {
  return EnterpriseInstaller::GetUrl(baseUrl_, name);
}

Common::Error WebInstallationFiles::CopyToFile(const Common::String& name, o_file& target) {
  std::unique_ptr<WebFile> source = OpenSource(name, retry_);
  Common::Event cancel(false, false);
  NullProgressCallback callback;
  std::uint64_t done = 0;
  auto* output = dynamic_cast<ro_file*>(&target);
  if (output == nullptr) {
    return MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("CopyToFile", __LINE__));
  }
  source->Download(callback, name, *output, static_cast<std::int64_t>(source->Size()), done,
                   cancel);
  return TakeLastError(*source);
}

Common::String WebInstallationFiles::Extract(const Common::String& name, rio_dir* directory) {
  rio_dir& target = directory != nullptr ? *directory : temporaryDirectory_.GetDir();
  auto* native = dynamic_cast<posix_dir*>(&target);
  if (native == nullptr) {
    throw MakeTargetError(
        kTargetNotCreated, Common::MessageKey::InstallerTargetNotCreated, name, target,
        MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("Extract", __LINE__)),
        ERROR_LOCATION_AT("Extract", __LINE__));
  }
  PartFile part(*native, name);
  if (part.Get() == nullptr) {
    throw MakeTargetError(kTargetNotCreated, Common::MessageKey::InstallerTargetNotCreated, name,
                          target, target.GetLastError(), ERROR_LOCATION_AT("Extract", __LINE__));
  }
  const Common::Error copied = CopyToFile(name, *part.Get());
  if (!copied.IsSuccess())
    throw MakeNotFetched(name, copied, ERROR_LOCATION_AT("Extract", __LINE__));
  const Common::Error committed = part.Commit();
  if (!committed.IsSuccess()) {
    throw MakeTargetError(kTargetNotCreated, Common::MessageKey::InstallerTargetNotCreated, name,
                          target, committed, ERROR_LOCATION_AT("Extract", __LINE__));
  }
  return Vindal::JoinPath(DirPathOf(target), name);
}

void WebInstallationFiles::CopyTo(ProgressCallback& callback, const Common::String& name,
                                  rio_dir& directory, std::int64_t total, std::uint64_t& done,
                                  Common::Event& cancel) {
  std::unique_ptr<WebFile> source = OpenSource(name, retry_);
  std::unique_ptr<ro_file> target = Detail::OpenOrCreateTarget(name, directory);
  source->Download(callback, name, *target, total, done, cancel);
  if (cancel.Wait(0)) {
    throw Common::Error(kWebCancelled,
                        Common::GetLocalizedText(Common::MessageKey::WebOperationCancelled),
                        ERROR_LOCATION_AT("CopyTo", __LINE__));
  }
  if (!source->GetLastError().IsSuccess()) {
    throw MakeNotFetched(name, TakeLastError(*source), ERROR_LOCATION_AT("CopyTo", __LINE__));
  }
}

namespace Detail {

std::unique_ptr<ro_file> OpenOrCreateTarget(const Common::String& name, rio_dir& directory) {
  std::unique_ptr<ro_file> file = directory.OpenWrite(name.c_str(), 0);
  Common::Error opening = file != nullptr ? file->GetLastError() : directory.GetLastError();
  if (file != nullptr && opening.IsSuccess()) return file;
  if (!IsMissingFileError(opening)) {
    throw MakeTargetError(kTargetNotOpened, Common::MessageKey::InstallerTargetNotOpened, name,
                          directory, opening, ERROR_LOCATION_AT("OpenOrCreateTarget", __LINE__));
  }
  std::unique_ptr<rio_file> created = directory.Create(name.c_str(), 0, nullptr);
  if (created == nullptr) {
    throw MakeTargetError(kTargetNotCreated, Common::MessageKey::InstallerTargetNotCreated, name,
                          directory, directory.GetLastError(),
                          ERROR_LOCATION_AT("OpenOrCreateTarget", __LINE__));
  }
  if (!created->GetLastError().IsSuccess()) {
    throw MakeTargetError(kTargetNotCreated, Common::MessageKey::InstallerTargetNotCreated, name,
                          directory, created->GetLastError(),
                          ERROR_LOCATION_AT("OpenOrCreateTarget", __LINE__));
  }
  return created;
}

}  // namespace Detail
}  // namespace EnterpriseInstaller
