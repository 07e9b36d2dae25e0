// Progress reporters of libcurl transfers.
#include "enterprise/installer/installation_files/impl/progress_reporter.h"

namespace EnterpriseInstaller {

// Turns libcurl's progress polls into job progress: bytes new since the last poll join the shared
// counter, the percentage goes to the callback, then the cancel events decide whether to abort.
int ForwardProgress(void* reporter, curl_off_t downloadTotal, curl_off_t downloadedNow,
                    curl_off_t uploadTotal, curl_off_t uploadedNow) {
  // libcurl is C: nothing may be thrown through it.
  try {
    return static_cast<ProgressReporter*>(reporter)->Report(
        static_cast<double>(downloadTotal), static_cast<double>(downloadedNow),
        static_cast<double>(uploadTotal), static_cast<double>(uploadedNow));
  } catch (...) {
    return 1;
  }
}

int InternalProgressReporter::Report(double, double downloadedNow, double, double) {
  // libcurl passes running totals, so only growth counts: 300 then 500 adds 200.
  if (downloadedNow > lastDownloaded_) {
    done_ += static_cast<std::uint64_t>(downloadedNow - lastDownloaded_);
    callback_.OnProgress(ProgressPercent(done_, total_), name_);
    lastDownloaded_ = downloadedNow;
  }
  // Asked first, so that when it is set the poll leaves `cancel_` signalled.
  if (alsoCancel_ != nullptr && alsoCancel_->Wait(0)) return 1;
  return cancel_.Wait(0) ? 1 : 0;
}

std::uint32_t ProgressPercent(std::uint64_t done, std::int64_t total) noexcept {
  if (total <= 0) return 0;
  // Multiplying before dividing keeps the fraction: 1 of 3 gives 33.
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(done) * 100 / total);
}

}  // namespace EnterpriseInstaller
