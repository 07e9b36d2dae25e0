// The retry policy of unattended downloads.
#include "enterprise/installer/installation_files/impl/unattended_retry.h"

#include <utility>

#include "core/common/unix/thread.h"

namespace EnterpriseInstaller {

// Counts failures in a row for the same URL and grants a retry, after the pause, until the count
// passes the maximum.
UnattendedRetry::UnattendedRetry(std::uint32_t maximum, std::uint32_t delayMs, Pause pause)
    : maximum_(maximum), delayMs_(delayMs), pause_(std::move(pause)) {
  if (!pause_) pause_ = [](std::uint32_t milliseconds) { Common::Sleep(milliseconds); };
}

bool UnattendedRetry::ShouldRetry(const std::string& url) {
  if (url != lastUrl_) {
    lastUrl_ = url;
    count_ = 1;
  } else {
    ++count_;
  }
  // With a maximum of 2, failures 1 and 2 pause and retry; the third is refused without waiting.
  if (count_ > maximum_) return false;
  pause_(delayMs_);
  return true;
}

}  // namespace EnterpriseInstaller
