// The policy that decides, after a failed transfer, whether to try it again.
#pragma once

#include <string>

#include "core/common/non_copyable.h"

namespace EnterpriseInstaller {

class QueryRetry : Common::NonCopyable {
 public:
  virtual ~QueryRetry() = default;
  // `url` is the effective URL of the failed transfer, after redirections. True when the
  // transfer is to be repeated; a policy that waits before a retry has waited on return.
  virtual bool ShouldRetry(const std::string& url) = 0;
};

}  // namespace EnterpriseInstaller
