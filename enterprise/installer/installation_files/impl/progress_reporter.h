// Progress of one libcurl transfer: counting into a copy job's progress, and cancelling.
#pragma once

#include <curl/curl.h>

#include <cstdint>

#include "core/common/non_copyable.h"
#include "core/common/string.h"
#include "core/common/unix/event.h"
#include "enterprise/installer/installation_files/impl/progress_callback.h"

namespace EnterpriseInstaller {

// Installed as libcurl's progress function through ForwardProgress with the reporter as
// CURLOPT_XFERINFODATA. A non-zero answer aborts the transfer.
class ProgressReporter : Common::NonCopyable {
 public:
  virtual ~ProgressReporter() = default;
  virtual int Report(double downloadTotal, double downloadedNow, double uploadTotal,
                     double uploadedNow) = 0;
};

// The CURLOPT_XFERINFOFUNCTION of every reporter.
int ForwardProgress(void* reporter, curl_off_t downloadTotal, curl_off_t downloadedNow,
                    curl_off_t uploadTotal, curl_off_t uploadedNow);

// Adds what each transfer brings to the job's done counter, reports the job's percentage
// and aborts once the cancel event is signalled, which the poll clears, or once `alsoCancel`
// (a manual-reset event, when given) is set.
class InternalProgressReporter final : public ProgressReporter {
 public:
  InternalProgressReporter(ProgressCallback& callback, Common::String name, std::int64_t total,
                           std::uint64_t& done, Common::Event& cancel,
                           Common::Event* alsoCancel = nullptr)
      : callback_(callback),
        name_(std::move(name)),
        total_(total),
        done_(done),
        cancel_(cancel),
        alsoCancel_(alsoCancel) {}

  int Report(double downloadTotal, double downloadedNow, double uploadTotal,
             double uploadedNow) override;
  // A new transfer counts from 0 again.
  void StartTransfer() noexcept { lastDownloaded_ = 0; }

 private:
  ProgressCallback& callback_;
  Common::String name_;
  std::int64_t total_;
  std::uint64_t& done_;
  Common::Event& cancel_;
  Common::Event* alsoCancel_;
  double lastDownloaded_ = 0;
};

// Aborts once the event is signalled.
class CancellableProgressReporter final : public ProgressReporter {
 public:
  explicit CancellableProgressReporter(Common::Event& cancel) : cancel_(cancel) {}
  int Report(double, double, double, double) override { return cancel_.Wait(0) ? 1 : 0; }

 private:
  Common::Event& cancel_;
};

// done × 100 / total; 0 for a job without a total.
std::uint32_t ProgressPercent(std::uint64_t done, std::int64_t total) noexcept;

}  // namespace EnterpriseInstaller
