// Host side: the connectivity provider and its canned objects.
#include "host/agent/connectivity_provider.h"

#include <cstdio>
#include <utility>

#include "core/common/string_utils.h"

namespace HostAgent {

// Hands out a chain of canned objects, from provider to link to connection to access point, and
// records the calls made on them. One Log is shared by pointer through the whole chain, so it
// outlives the provider while any of these objects remains, and their destructors can still write
// to it. Its mutex guards both the call list and the session id. Add takes that mutex itself, so
// it must not be called with the mutex held.
struct ConnectivityProvider::Log {
  void Add(std::string call) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
  }

  mutable std::mutex mutex;
  std::vector<std::string> calls;
  // Kept here rather than in the access points, so a new id also reaches those already handed out.
  Common::Guid sessionId{};
};

namespace {

using Log = ConnectivityProvider::Log;

std::string Narrow(const Common::String& text) {
  std::string narrow;
  Common::ConvertUtf16ToUtf8(narrow, text.c_str());
  return narrow;
}

class AccessPointImpl final : public Binding::AccessPoint {
 public:
  explicit AccessPointImpl(std::shared_ptr<Log> log) : log_(std::move(log)) {}

  // The fixed answers here leave no entry in the log; only GetSessionId does.
  Common::String GetMachineName() const override { return {}; }
  Common::String GetAddress() const override { return {}; }
  std::uint16_t GetPort() const override { return 0; }
  std::uint32_t GetProtocolVersion() const override { return 0; }
  bool IsConnected() const override { return true; }
  Common::Guid GetPeerId() const override { return {}; }
  Common::String GetUserName() const override { return {}; }
  Common::Error Disconnect() override { return {}; }
  Common::Guid GetSessionId() const override {
    // Logged before the lock below is taken: the mutex is not recursive, and Add locks it too.
    log_->Add("GetSessionId");
    std::lock_guard lock(log_->mutex);
    return log_->sessionId;
  }

 private:
  std::shared_ptr<Log> log_;
};

class ConnectionImpl final : public Runtime::Connection {
 public:
  explicit ConnectionImpl(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  // A connection holds the log but not its link, so the two destruction entries come in whatever
  // order the caller drops them.
  ~ConnectionImpl() override { log_->Add("~Connection"); }

  Binding::AccessPointPtr GetAccessPoint() override {
    log_->Add("GetAccessPoint");
    return std::make_shared<AccessPointImpl>(log_);
  }

 private:
  std::shared_ptr<Log> log_;
};

class MachineLinkImpl final : public Runtime::MachineLink {
 public:
  explicit MachineLinkImpl(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  ~MachineLinkImpl() override { log_->Add("~MachineLink"); }

  std::unique_ptr<Runtime::Connection> ConnectWithLogon(
      const Runtime::LogonCredentials& credentials) override {
    return Connect("ConnectWithLogon " + Narrow(credentials.userName) + " " +
                   Narrow(credentials.password));
  }
  std::unique_ptr<Runtime::Connection> ConnectWithExplicitLogon(
      const Runtime::LogonCredentials& credentials) override {
    return Connect("ConnectWithExplicitLogon " + Narrow(credentials.userName) + " " +
                   Narrow(credentials.password));
  }
  std::unique_ptr<Runtime::Connection> ConnectWithTrustedCertificate() override {
    return Connect("ConnectWithTrustedCertificate");
  }
  std::unique_ptr<Runtime::Connection> ConnectWithCertificate(
      std::shared_ptr<Runtime::Certificate> certificate) override {
    char address[32];
    // Only the address is noted, so a caller can compare it with its own pointer; the certificate
    // is not kept beyond the call.
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(certificate.get()));
    return Connect(std::string("ConnectWithCertificate ") + address);
  }

 private:
  std::unique_ptr<Runtime::Connection> Connect(std::string call) {
    // Every logon method ends here and succeeds: the call is logged first, then a connection is
    // made, never null.
    log_->Add(std::move(call));
    return std::make_unique<ConnectionImpl>(log_);
  }

  std::shared_ptr<Log> log_;
};

}  // namespace

ConnectivityProvider::ConnectivityProvider() : log_(std::make_shared<Log>()) {}

ConnectivityProvider::~ConnectivityProvider() = default;

std::unique_ptr<Runtime::MachineLink> ConnectivityProvider::OpenLink(
    std::uint32_t kind, const Common::String& machine) {
  log_->Add("OpenLink " + std::to_string(kind) + " " + Narrow(machine));
  return std::make_unique<MachineLinkImpl>(log_);
}

void ConnectivityProvider::SetSessionId(const Common::Guid& id) {
  std::lock_guard lock(log_->mutex);
  log_->sessionId = id;
}

std::vector<std::string> ConnectivityProvider::GetCalls() const {
  // The copy is made under the lock, so later calls do not change the list the caller gets.
  std::lock_guard lock(log_->mutex);
  return log_->calls;
}

}  // namespace HostAgent
