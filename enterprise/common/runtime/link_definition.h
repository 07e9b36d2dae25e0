// The links to other machines that a command declares before it runs.
#pragma once

#include <cstdint>
#include <memory>

#include "core/common/non_copyable.h"
#include "core/common/string.h"
#include "ext/include/runtime/connectivity_provider.h"

namespace Runtime {

// Each operation declares one link of a host-defined kind to a machine, with the way to log
// on there, and returns the key under which the command finds the link afterwards.
class LinkDefinition : Common::NonCopyable {
 public:
  virtual ~LinkDefinition() = default;
  virtual Common::String AddLogonLink(std::uint32_t kind, const Common::String& machine,
                                      const LogonCredentials& credentials) = 0;
  virtual Common::String AddExplicitLogonLink(std::uint32_t kind, const Common::String& machine,
                                              const LogonCredentials& credentials) = 0;
  virtual Common::String AddCertificateLink(std::uint32_t kind, const Common::String& machine,
                                            std::shared_ptr<Certificate> certificate) = 0;
  virtual Common::String AddTrustedCertificateLink(std::uint32_t kind,
                                                   const Common::String& machine) = 0;
};

}  // namespace Runtime
