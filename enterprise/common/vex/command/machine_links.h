// The links a command declares for one run, kept as access-point providers.
//
// Vex::Detail::MachineLinkStorage is the Runtime::LinkDefinition a command fills in
// DefineLinks: each declared link becomes a provider stored under the next key of the run
// ("1", "2", ...), and the command keeps the storage's map when the run's links are ready.
// A provider opens its link through the host's connectivity provider only when asked for
// its access point.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>

#include "enterprise/common/runtime/host_service_accessor.h"
#include "enterprise/common/runtime/link_definition.h"

namespace Vex::Detail {

class MachineLinkStorage final : public Runtime::LinkDefinition {
 public:
  using Links = std::map<Common::String, std::shared_ptr<Runtime::HostServiceAccessor>>;

  explicit MachineLinkStorage(Runtime::ConnectivityProvider& provider) noexcept
      : provider_(provider) {}

  Common::String AddLogonLink(std::uint32_t kind, const Common::String& machine,
                              const Runtime::LogonCredentials& credentials) override;
  Common::String AddExplicitLogonLink(std::uint32_t kind, const Common::String& machine,
                                      const Runtime::LogonCredentials& credentials) override;
  Common::String AddCertificateLink(std::uint32_t kind, const Common::String& machine,
                                    std::shared_ptr<Runtime::Certificate> certificate) override;
  Common::String AddTrustedCertificateLink(std::uint32_t kind,
                                           const Common::String& machine) override;

  const Links& GetLinks() const noexcept { return links_; }

 private:
  Common::String Store(std::shared_ptr<Runtime::HostServiceAccessor> provider);

  Runtime::ConnectivityProvider& provider_;
  Links links_;
  std::uint32_t counter_ = 0;
};

// A printf-style log line through the host's Logging_LogWithTag, without tracer; a null
// format is reported as an assertion and writes nothing.
void LogWithTag(std::int32_t level, std::uint64_t lineTag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace Vex::Detail
