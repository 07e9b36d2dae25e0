// Installer files on an HTTP(S) server below one base URL, fetched with the web file.
#pragma once

// The object owns a temporary directory (made at construction, removed with its contents at
// destruction) that Extract writes into when no directory is given. One proxy setting and
// one retry policy serve every transfer the object makes, over all its calls.
//
//   WebInstallationFiles files(u"https://host/build", caFile, proxy, retry);
//   Common::String path = files.Extract(u"linux_agent", &workDir);

#include <memory>
#include <string>

#include "enterprise/installer/installation_files/impl/http_proxy_settings.h"
#include "enterprise/installer/installation_files/impl/installation_files.h"
#include "enterprise/installer/installation_files/impl/query_retry.h"
#include "enterprise/installer/installation_files/impl/web_file.h"
#include "enterprise/installer/resource_temp_dir/temporary_directory.h"

namespace EnterpriseInstaller {

// Codes of the installation files (facility 0x0176).
inline constexpr std::uint32_t kFileNotFetched = 0x176001B;
inline constexpr std::uint32_t kTargetNotCreated = 0x1760022;
inline constexpr std::uint32_t kTargetNotOpened = 0x1760023;

class WebInstallationFiles : public InstallationFiles {
 public:
  // Throws the temporary directory's error when it cannot be made.
  WebInstallationFiles(const Common::String& baseUrl, const std::string& caFile,
                       std::shared_ptr<Network::HttpProxySettings> proxy,
                       std::shared_ptr<QueryRetry> retry);
  ~WebInstallationFiles() override;

  // From any thread: the transfer in progress and every later one of this object end with
  // kWebCancelled, without retries.
  void Cancel() noexcept;

  std::unique_ptr<ri_file> OpenFile(const Common::String& name) override;
  // Writes a private "<name>.<guid>.part" beside the final name (created exclusively, never
  // through a link, mode 0600), syncs it, makes it 0700 and renames it over the name only
  // once CopyToFile accepted it; on any failure the part goes and the name is untouched.
  // Throws kTargetNotCreated or kFileNotFetched; CopyToFile's exceptions pass through.
  Common::String Extract(const Common::String& name, rio_dir* directory) override;
  // Throws kTargetNotCreated or kTargetNotOpened for the target, kWebCancelled when
  // `cancel` is signalled after the transfer and kFileNotFetched for a failed transfer.
  void CopyTo(ProgressCallback& callback, const Common::String& name, rio_dir& directory,
              std::int64_t total, std::uint64_t& done, Common::Event& cancel) override;
  Common::String GetUrl(const Common::String& name) override;
  Common::Error CopyToFile(const Common::String& name, o_file& target) override;

 protected:
  // The web file of the named file; throws kFileNotFetched when its size probe failed.
  std::unique_ptr<WebFile> OpenSource(const Common::String& name,
                                      std::shared_ptr<QueryRetry> retry);

 private:
  Common::String baseUrl_;
  TemporaryDirectory temporaryDirectory_;
  std::string caFile_;
  std::shared_ptr<Network::HttpProxySettings> proxy_;
  std::shared_ptr<QueryRetry> retry_;
  // Shared by every web file the object opens.
  std::shared_ptr<Common::Event> cancel_;
};

namespace Detail {

// The open output file for `name` below `directory`, an existing file kept as it is.
std::unique_ptr<ro_file> OpenOrCreateTarget(const Common::String& name, rio_dir& directory);

}  // namespace Detail
}  // namespace EnterpriseInstaller
