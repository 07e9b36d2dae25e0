// The RunUpdate command: the wait for an update, the work directory, the download and the
// start of the installer.
#define COMMON_SOURCE_NAME "enterprise/auto_update/commands/run_update_logic"

#include "enterprise/auto_update/commands/run_update_logic.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "core/common/find_executable.h"
#include "core/common/localized_text.h"
#include "core/common/string_utils.h"
#include "core/common/trace.h"
#include "core/file/unix/posix_dir.h"
#include "core/include/file/file_error.h"
#include "enterprise/common/child_process/control.h"
#include "enterprise/common/child_process/parameters.h"
#include "enterprise/installer/installation_files/impl/http_proxy_settings.h"
#include "enterprise/installer/installation_files/impl/signed_linux_web_installation_files.h"
#include "enterprise/installer/installation_files/impl/unattended_retry.h"
#include "enterprise/installer/installation_files/impl/web_file.h"
#include "enterprise/installer/resource_temp_dir/temporary_certificate_storage.h"
#include "ext/include/logging/log"

namespace AutoUpdate::Commands {
namespace {

constexpr std::int32_t kLogLevel = 2;
constexpr std::int32_t kNotFoundTraceLevel = 4;
constexpr char16_t kInstallerName[] = u"linux_agent";
constexpr std::uint32_t kExtractionAttempts = 3;
constexpr std::uint32_t kRetriesPerUrl = 30;
constexpr std::uint32_t kRetryPauseMs = 1000;
constexpr std::int32_t kBundleCertificates = 0;

Common::Error MakeTempDirectoryError(const Common::Error& cause, std::uint32_t line) {
  Common::Error error(kTempDirectoryError,
                      Common::GetLocalizedText(Common::MessageKey::AutoUpdateWorkDirectoryError),
                      ERROR_LOCATION_AT("OpenTempDirectory", line));
  if (!cause.IsSuccess()) error.AddSubError(cause);
  return error;
}

// One name below "/var/lib", never a way out of it or into a directory further down.
bool IsPlainPathComponent(const Common::String& name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (const char16_t c : name) {
    if (c == u'/' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::string ToUtf8(const Common::String& text) { return Common::Utf16ToUtf8String(text.c_str()); }

// The call site's location as ERROR_LOCATION gives it; the function is always "RunLogic".
void TraceUpdateNotFound(Common::LineTag tag, const char* file, const char*, std::uint32_t line) {
  char tagText[32];
  std::snprintf(tagText, sizeof tagText, "0x%llx", static_cast<unsigned long long>(tag));
  const std::string fileText = std::string(file) + ":" + std::to_string(line);
  const Common::TraceField fields[] = {
      {"tag", Common::TraceValue(tagText)},
      {"file", Common::TraceValue(fileText.c_str())},
      {"function", Common::TraceValue("RunLogic")},
  };
  Common::TraceTextWithFields(
      kNotFoundTraceLevel, static_cast<std::uint16_t>(kUpdateNotFound >> 16),
      static_cast<std::uint16_t>(kUpdateNotFound & 0xFFFF),
      Common::GetLocalizedText(Common::MessageKey::AutoUpdateUpdateNotFoundTrace), fields,
      static_cast<std::uint32_t>(std::size(fields)));
}

}  // namespace

std::unique_ptr<Dto::Update> WaitForUpdate(const UpdateLookup& lookup, const StopWait& wait,
                                           std::uint32_t lookups, std::uint32_t waitMs) {
  for (std::uint32_t missed = 0; missed < lookups;) {
    if (std::unique_ptr<Dto::Update> update = lookup()) return update;
    if (missed == 0) {
      LogPrintf(nullptr, kLogLevel,
                "[AutoUpdate] Update is not found in ZAR. Wait for the update.");
    }
    if (wait(waitMs)) break;
    ++missed;
  }
  return nullptr;
}

std::unique_ptr<i_dir> OpenTempDirectory(const Common::String& companyName) {
  if (!IsPlainPathComponent(companyName)) throw MakeTempDirectoryError({}, __LINE__);
  std::unique_ptr<posix_dir> current = OpenCurrentDir();
  if (!current->GetLastError().IsSuccess())
    throw MakeTempDirectoryError(TakeLastError(*current), __LINE__);
  std::unique_ptr<i_dir> varLib = current->OpenSpecialDir(kSpecialDirVarLib);
  if (varLib == nullptr || !current->GetLastError().IsSuccess()) {
    throw MakeTempDirectoryError(TakeLastError(*current), __LINE__);
  }
  std::unique_ptr<i_dir> work = varLib->OpenDir(companyName.c_str());
  if (work == nullptr || !varLib->GetLastError().IsSuccess()) {
    throw MakeTempDirectoryError(TakeLastError(*varLib), __LINE__);
  }
  return work;
}

Common::String GetInstallerPath(i_dir& workDirectory) {
  const char16_t* directory = workDirectory.GetDirPath();
  Common::String path = directory != nullptr ? directory : u"";
  const char16_t separator = workDirectory.GetPathSeparator();
  if (!path.empty() && path.back() != separator) path += separator;
  return path + kInstallerName;
}

Common::String QuoteForShell(const std::vector<Common::String>& arguments) {
  Common::String text;
  for (const Common::String& argument : arguments) {
    if (!text.empty()) text += u' ';
    text += u'\'';
    for (const char16_t c : argument) {
      if (c == u'\'') {
        text += u"'\\''";
      } else {
        text += c;
      }
    }
    text += u'\'';
  }
  return text;
}

void RunUpdateLogic::RunLogic() {
  Zar::SynchronousDataStore store = MakeStoreClient(*this);
  const CurrentBuildInfo current = GetCurrentBuildInfo();
  const char16_t* company = Common::GetLocalizedText(Common::MessageKey::CompanyKeyName);
  Environment environment;
  environment.lookup = [&store, &current] { return FindNewerUpdate(store, current); };
  environment.companyName = company != nullptr ? company : u"";
  Run(environment);
}

Common::Error RunUpdateLogic::Cancel(const Common::Error&) {
  cancelled_.store(true, std::memory_order_release);
  stopEvent_.Set();
  const std::lock_guard lock(filesMutex_);
  if (files_ != nullptr) files_->Cancel();
  return {};
}

void RunUpdateLogic::OnCancel() { static_cast<void>(Cancel(Common::Error())); }

bool RunUpdateLogic::WaitForStop(std::uint32_t milliseconds) {
  return stopEvent_.Wait(milliseconds);
}

void RunUpdateLogic::ThrowIfCancelled(std::uint32_t line) const {
  if (!IsCancelled()) return;
  throw Common::Error(EnterpriseInstaller::kWebCancelled,
                      Common::GetLocalizedText(Common::MessageKey::WebOperationCancelled),
                      ERROR_LOCATION_AT("RunLogic", line));
}

void RunUpdateLogic::Run(const Environment& environment) {
  const std::unique_ptr<Dto::Update> update = WaitForUpdate(
      environment.lookup, [this](std::uint32_t milliseconds) { return WaitForStop(milliseconds); },
      kLookups, environment.waitMs);
  if (update == nullptr) {
    LogPrintf(nullptr, kLogLevel, "[AutoUpdate] Update is not found in ZAR.");
    TraceUpdateNotFound(ERROR_LOCATION_AT("RunLogic", __LINE__));
    return;
  }

  const std::string buildUrl = update->GetBuildUrl();
  // The URL may carry credentials or a token, which the log must not keep.
  LogTemplate(nullptr, kLogLevel, "[AutoUpdate] Update to version '{0}' (url:'{1}').",
              update->GetVersion(), EnterpriseInstaller::Detail::UrlForDisplay(buildUrl));

  const std::unique_ptr<i_dir> work = OpenTempDirectory(environment.companyName);
  auto* workDirectory = dynamic_cast<rio_dir*>(work.get());
  if (workDirectory == nullptr) {
    throw MakeTempDirectoryError(MakeFileError(FileErrorCode::NotSupported,
                                               ERROR_LOCATION_AT("OpenTempDirectory", __LINE__)),
                                 __LINE__);
  }
  ThrowIfCancelled(__LINE__);
  // Both live until the installer has been started.
  auto proxy = std::make_shared<Network::HttpProxySettings>();
  static_cast<void>(proxy->Load());
  const EnterpriseInstaller::TemporaryCertificateStorage certificates(kBundleCertificates);
  ExtractInstaller(Common::StringFromUtf8(buildUrl.c_str()), *workDirectory, certificates.GetPath(),
                   proxy);

  const Common::String installer = GetInstallerPath(*work);
  static_cast<void>(chmod(ToUtf8(installer).c_str(), 0700));
  ChildProcess::Parameters direct;
  direct.Arguments = {installer, u"-a", u"--auto-update", u"--skip-registration"};
  const char16_t* workPath = work->GetDirPath();
  direct.WorkingDirectory = workPath != nullptr ? workPath : u"";
  OnInstallerReady();
  StartInstaller(direct);
}

void RunUpdateLogic::ExtractInstaller(const Common::String& buildUrl, rio_dir& workDirectory,
                                      const std::string& caFile,
                                      const std::shared_ptr<Network::HttpProxySettings>& proxy) {
  auto files = std::make_shared<EnterpriseInstaller::SignedLinuxWebInstallationFiles>(
      buildUrl, caFile, proxy,
      std::make_shared<EnterpriseInstaller::UnattendedRetry>(kRetriesPerUrl, kRetryPauseMs));
  {
    // Published before the flag is looked at: a cancel either sees the files or is seen.
    const std::lock_guard lock(filesMutex_);
    files_ = files;
  }
  struct Unpublish {
    RunUpdateLogic& run;
    ~Unpublish() {
      const std::lock_guard lock(run.filesMutex_);
      run.files_.reset();
    }
  } unpublish{*this};

  for (std::uint32_t attempt = 1;; ++attempt) {
    ThrowIfCancelled(__LINE__);
    try {
      files->Extract(kInstallerName, &workDirectory);
      return;
    } catch (const Common::Error&) {
      ThrowIfCancelled(__LINE__);
      if (attempt == kExtractionAttempts) throw;
    }
  }
}

void RunUpdateLogic::StartInstaller(const ChildProcess::Parameters& direct) {
  const std::string launcher = Common::FindExecutable("systemd-run");
  if (!launcher.empty()) {
    ThrowIfCancelled(__LINE__);
    LogPrintf(nullptr, kLogLevel, "[AutoUpdate] Running installer using systemd-run.");
    ChildProcess::Parameters launch = direct;
    launch.Arguments = {Common::StringFromUtf8(launcher.c_str()),
                        u"--no-ask-password",
                        u"--description",
                        u"Orvanta live update",
                        u"/bin/bash",
                        u"-c",
                        QuoteForShell(direct.Arguments)};
    const std::shared_ptr<ChildProcess::Control> child = ChildProcess::CreateProcess(launch);
    const std::int32_t result = child->Wait();
    const ChildProcess::Ending ending = child->GetEnding();
    if (ending.kind != ChildProcess::EndKind::Exited) {
      // Killed, or never waited for: the installer may be running already, and a second
      // one beside it would fight over the same files.
      throw Common::Error(
          kLauncherEndedWithoutExitCode,
          Common::GetLocalizedText(Common::MessageKey::AutoUpdateLauncherEndedWithoutExitCode),
          ERROR_LOCATION_AT("RunLogic", __LINE__));
    }
    if (result == 0) return;
  }
  ThrowIfCancelled(__LINE__);
  LogPrintf(nullptr, kLogLevel, "[AutoUpdate] Running installer directly.");
  // Releasing the control waits for the installer's end; its exit code is not looked at.
  static_cast<void>(ChildProcess::CreateProcess(direct));
}

}  // namespace AutoUpdate::Commands
