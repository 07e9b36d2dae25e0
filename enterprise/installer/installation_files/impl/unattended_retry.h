// The retry policy of unattended downloads: a fixed number of retries per URL, each after a pause.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "enterprise/installer/installation_files/impl/query_retry.h"

namespace EnterpriseInstaller {

// Failures are counted per URL over the life of the policy, so one policy shared by every
// transfer of a download bounds the retries of all of them together; a success does not
// reset the count, a failure for another URL starts a new one.
class UnattendedRetry final : public QueryRetry {
 public:
  using Pause = std::function<void(std::uint32_t milliseconds)>;

  // `pause` waits before each retry; Common::Sleep when not given.
  UnattendedRetry(std::uint32_t maximum, std::uint32_t delayMs, Pause pause = {});

  bool ShouldRetry(const std::string& url) override;

 private:
  std::uint32_t maximum_;
  std::uint32_t delayMs_;
  // Wide enough never to wrap round into allowing retries again.
  std::uint64_t count_ = 0;
  std::string lastUrl_;
  Pause pause_;
};

}  // namespace EnterpriseInstaller
