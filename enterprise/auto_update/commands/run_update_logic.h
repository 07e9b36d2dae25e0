// The RunUpdate command: waits for a stored update newer than this build, fetches and checks
// its installer and starts it.
//
// A run asks the store up to 60 times, waiting 10 s on the stop event after each miss; with
// no update (or once the stop event is set) it ends with success. With one, it opens
// "/var/lib/<company>", extracts the signed "linux_agent" from the record's build URL into
// it (three attempts) and starts it with "-a --auto-update --skip-registration": through
// `systemd-run` when that is found, directly when it is not or when it exited with a code
// other than 0.
//
// Cancel (also reached through the command's own cancel, OnCancel) sets the stop event, so
// that a wait ends as "no update", and a flag: the download and each start check it first
// and throw 0x1760006, and a download in progress is cancelled.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/common/string.h"
#include "core/common/unix/event.h"
#include "core/common/unix/mutex.h"
#include "core/include/file/dir.h"
#include "enterprise/auto_update/commands/common.h"
#include "ext/include/vex/cancel_handler.h"

namespace ChildProcess {
struct Parameters;
}  // namespace ChildProcess

namespace EnterpriseInstaller {
class WebInstallationFiles;
}  // namespace EnterpriseInstaller

namespace Network {
struct HttpProxySettings;
}  // namespace Network

namespace AutoUpdate::Commands {

// The work directory cannot be opened (function "OpenTempDirectory").
inline constexpr std::uint32_t kTempDirectoryError = 0x2790001;
// The trace record of a run that found no update.
inline constexpr std::uint32_t kUpdateNotFound = 0x2790002;
// `systemd-run` ended by a signal, or its wait failed: nothing more is started.
inline constexpr std::uint32_t kLauncherEndedWithoutExitCode = 0x2790003;

// One lookup of a stored update newer than this build; null for none.
using UpdateLookup = std::function<std::unique_ptr<Dto::Update>()>;
// Waits at most `milliseconds`; true when the wait was ended by a stop.
using StopWait = std::function<bool(std::uint32_t milliseconds)>;

// Calls `lookup` until it finds a record, at most `lookups` times, each miss followed by one
// `wait` of `waitMs`; logs the waiting line after the first miss. Null when the last wait
// passed or a wait was stopped. A failed lookup is thrown at once.
std::unique_ptr<Dto::Update> WaitForUpdate(const UpdateLookup& lookup, const StopWait& wait,
                                           std::uint32_t lookups, std::uint32_t waitMs);

// "/var/lib/<companyName>" as a directory object, which is neither tested nor created. A
// name that is not one plain path component (empty, ".", "..", holding '/', NUL or a
// control character), or a directory object that fails, throws kTempDirectoryError, the
// failure as sub-error.
std::unique_ptr<i_dir> OpenTempDirectory(const Common::String& companyName);

// "linux_agent" in the work directory.
Common::String GetInstallerPath(i_dir& workDirectory);

// The command text for "/bin/bash -c": each argument in single quotes (a ' in it written
// as '\''), joined by single blanks, so that the shell splits and expands nothing.
Common::String QuoteForShell(const std::vector<Common::String>& arguments);

class RunUpdateLogic : public RunUpdate, public Vex::CancelHandler {
 public:
  static constexpr std::uint32_t kLookups = 60;
  static constexpr std::uint32_t kWaitMs = 10000;

  // What a run takes beyond the command: RunLogic gives the store's lookup, the wait of
  // 10 s and the localized company name.
  struct Environment {
    UpdateLookup lookup;
    std::uint32_t waitMs = kWaitMs;
    Common::String companyName;
  };

  // The store client, then Run.
  void RunLogic() override;
  // From any thread; the reason is not read. Always success.
  Common::Error Cancel(const Common::Error& reason) override;
  // The command was cancelled through its activity: the run is cancelled as by Cancel.
  void OnCancel() override;

  // Everything after the store client is made, on the calling thread.
  void Run(const Environment& environment);

 protected:
  // Steps a derived class may watch. The wait between lookups: at most `milliseconds` on the
  // stop event, true when it was stopped.
  virtual bool WaitForStop(std::uint32_t milliseconds);
  // The installer is in the work directory and nothing has been started yet.
  virtual void OnInstallerReady() {}

 private:
  bool IsCancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }
  // 0x1760006 at `line` once cancelled.
  void ThrowIfCancelled(std::uint32_t line) const;
  // Three attempts of the signed extraction into the work directory.
  void ExtractInstaller(const Common::String& buildUrl, rio_dir& workDirectory,
                        const std::string& caFile,
                        const std::shared_ptr<Network::HttpProxySettings>& proxy);
  void StartInstaller(const ChildProcess::Parameters& direct);

  // Auto-reset: a wait it ends clears it.
  Common::Event stopEvent_{false, false};
  std::atomic<bool> cancelled_{false};
  // Guards `files_`, the installation files of the extraction in progress, so that a cancel
  // reaches their transfers.
  Common::Mutex filesMutex_;
  std::shared_ptr<EnterpriseInstaller::WebInstallationFiles> files_;
};

}  // namespace AutoUpdate::Commands
