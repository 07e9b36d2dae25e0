// The host's connectivity provider (component 185): links to other machines, their
// connections and the access points behind them.
#pragma once

#include <cstdint>
#include <memory>

#include "core/common/string.h"
#include "ext/include/binding/access_point.h"

namespace Runtime {

// Opaque to the plug-in: made by the host, passed back to it unchanged.
class Certificate;

// Two texts handed to the host unchanged: the account and its password.
struct LogonCredentials {
  Common::String userName;
  Common::String password;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Binding::AccessPointPtr GetAccessPoint() = 0;
};

// One way to connect per operation; each gives a connection the caller owns.
class MachineLink {
 public:
  virtual ~MachineLink() = default;
  virtual std::unique_ptr<Connection> ConnectWithLogon(const LogonCredentials& credentials) = 0;
  virtual std::unique_ptr<Connection> ConnectWithExplicitLogon(
      const LogonCredentials& credentials) = 0;
  virtual std::unique_ptr<Connection> ConnectWithTrustedCertificate() = 0;
  virtual std::unique_ptr<Connection> ConnectWithCertificate(
      std::shared_ptr<Certificate> certificate) = 0;
};

class ConnectivityProvider {
 public:
  virtual ~ConnectivityProvider() = default;
  // A link of `kind` to `machine`, owned by the caller; the kinds are the host's.
  virtual std::unique_ptr<MachineLink> OpenLink(std::uint32_t kind,
                                                const Common::String& machine) = 0;
};

}  // namespace Runtime
