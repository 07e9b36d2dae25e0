// The links a command declares for one run, kept as access-point providers.
#define COMMON_SOURCE_NAME "enterprise/common/vex/command/command"
// Shares its source name with the command's execution; a base of its own keeps its line
// tags apart.
#define COMMON_SOURCE_TAG_BASE (::Common::Detail::FileLineTagBase(COMMON_SOURCE_NAME) + 0x80000ULL)

#include "enterprise/common/vex/command/machine_links.h"

#include <string>
#include <utility>

#include "core/common/assert.h"
#include "core/common/guid.h"
#include "core/common/string_utils.h"
#include "ext/include/logging/log.h"

namespace Vex::Detail {
namespace {

constexpr std::int32_t kSessionLogLevel = 1;

// Opens, connects, takes the access point and logs its session; the connection and then
// the link are closed before the access point is returned.
class AccessPointProviderBase : public Runtime::HostServiceAccessor {
 public:
  AccessPointProviderBase(Runtime::ConnectivityProvider& provider, std::uint32_t kind,
                          Common::String machine)
      : provider_(provider), kind_(kind), machine_(std::move(machine)) {}

  Binding::AccessPointPtr GetAccessPoint() const override {
    std::unique_ptr<Runtime::MachineLink> link = provider_.OpenLink(kind_, machine_);
    std::unique_ptr<Runtime::Connection> connection = Connect(*link);
    Binding::AccessPointPtr accessPoint = connection->GetAccessPoint();
    const std::string session = Common::GuidToString(accessPoint->GetSessionId());
    LogWithTag(kSessionLogLevel, Logging_BuildLineTag(COMMON_SOURCE_NAME, __LINE__),
               "AccessPointProviderBase::GetAccessPoint, Session=%s", session.c_str());
    connection.reset();
    link.reset();
    return accessPoint;
  }

 protected:
  virtual std::unique_ptr<Runtime::Connection> Connect(Runtime::MachineLink& link) const = 0;

 private:
  Runtime::ConnectivityProvider& provider_;
  std::uint32_t kind_;
  Common::String machine_;
};

// The two logon ways differ only in the link's operation that takes the credentials.
template <std::unique_ptr<Runtime::Connection> (Runtime::MachineLink::*kConnect)(
    const Runtime::LogonCredentials&)>
class CredentialsBasedProvider final : public AccessPointProviderBase {
 public:
  CredentialsBasedProvider(Runtime::ConnectivityProvider& provider, std::uint32_t kind,
                           const Common::String& machine, Runtime::LogonCredentials credentials)
      : AccessPointProviderBase(provider, kind, machine), credentials_(std::move(credentials)) {}

 protected:
  std::unique_ptr<Runtime::Connection> Connect(Runtime::MachineLink& link) const override {
    return (link.*kConnect)(credentials_);
  }

 private:
  Runtime::LogonCredentials credentials_;
};

using LogonBasedProvider = CredentialsBasedProvider<&Runtime::MachineLink::ConnectWithLogon>;
using ExplicitLogonBasedProvider =
    CredentialsBasedProvider<&Runtime::MachineLink::ConnectWithExplicitLogon>;

class CertificateBasedProvider final : public AccessPointProviderBase {
 public:
  CertificateBasedProvider(Runtime::ConnectivityProvider& provider, std::uint32_t kind,
                           const Common::String& machine,
                           std::shared_ptr<Runtime::Certificate> certificate)
      : AccessPointProviderBase(provider, kind, machine), certificate_(std::move(certificate)) {}

 protected:
  std::unique_ptr<Runtime::Connection> Connect(Runtime::MachineLink& link) const override {
    return link.ConnectWithCertificate(certificate_);
  }

 private:
  std::shared_ptr<Runtime::Certificate> certificate_;
};

class TrustedCertificateBasedProvider final : public AccessPointProviderBase {
 public:
  using AccessPointProviderBase::AccessPointProviderBase;

 protected:
  std::unique_ptr<Runtime::Connection> Connect(Runtime::MachineLink& link) const override {
    return link.ConnectWithTrustedCertificate();
  }
};

}  // namespace

Common::String MachineLinkStorage::AddLogonLink(std::uint32_t kind, const Common::String& machine,
                                                const Runtime::LogonCredentials& credentials) {
  return Store(std::make_shared<LogonBasedProvider>(provider_, kind, machine, credentials));
}

Common::String MachineLinkStorage::AddExplicitLogonLink(
    std::uint32_t kind, const Common::String& machine,
    const Runtime::LogonCredentials& credentials) {
  return Store(std::make_shared<ExplicitLogonBasedProvider>(provider_, kind, machine, credentials));
}

Common::String MachineLinkStorage::AddCertificateLink(
    std::uint32_t kind, const Common::String& machine,
    std::shared_ptr<Runtime::Certificate> certificate) {
  return Store(
      std::make_shared<CertificateBasedProvider>(provider_, kind, machine, std::move(certificate)));
}

Common::String MachineLinkStorage::AddTrustedCertificateLink(std::uint32_t kind,
                                                             const Common::String& machine) {
  return Store(std::make_shared<TrustedCertificateBasedProvider>(provider_, kind, machine));
}

Common::String MachineLinkStorage::Store(std::shared_ptr<Runtime::HostServiceAccessor> provider) {
  const Common::String key = Common::StringFromUtf8(std::to_string(++counter_).c_str());
  links_[key] = std::move(provider);
  return key;
}

void LogWithTag(std::int32_t level, std::uint64_t lineTag, const char* format, ...) {
  if (format == nullptr) {
    Common::AssertFailed("format", COMMON_SOURCE_NAME, __LINE__);
    return;
  }
  va_list args;
  va_start(args, format);
  Logging_LogWithTag(nullptr, level, lineTag, format, args);
  va_end(args);
}

}  // namespace Vex::Detail
