// Host side: the connectivity provider (component 185) with canned links, connections and
// access points that write every call to one call log.
//
// Calls are logged as "OpenLink 7 host", "ConnectWithLogon user password",
// "ConnectWithExplicitLogon user password", "ConnectWithTrustedCertificate",
// "ConnectWithCertificate <certificate address>", "GetAccessPoint", "GetSessionId", and the
// destruction of a link or connection as "~MachineLink" and "~Connection".
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ext/include/runtime/connectivity_provider.h"

namespace HostAgent {

class ConnectivityProvider : public Runtime::ConnectivityProvider {
 public:
  ConnectivityProvider();
  ~ConnectivityProvider() override;

  std::unique_ptr<Runtime::MachineLink> OpenLink(std::uint32_t kind,
                                                 const Common::String& machine) override;

  // What every access point answers to GetSessionId.
  void SetSessionId(const Common::Guid& id);
  std::vector<std::string> GetCalls() const;

  struct Log;

 private:
  std::shared_ptr<Log> log_;
};

}  // namespace HostAgent
