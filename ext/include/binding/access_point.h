// The host's access point to another machine, reached through a machine link's connection.
#pragma once

#include <cstdint>
#include <memory>

#include "core/common/error.h"
#include "core/common/guid.h"
#include "core/common/string.h"

namespace Binding {

// Opaque to the plug-in but for GetSessionId, the ninth operation after the destructor.
class AccessPoint {
 public:
  virtual ~AccessPoint() = default;
  virtual Common::String GetMachineName() const = 0;
  virtual Common::String GetAddress() const = 0;
  virtual std::uint16_t GetPort() const = 0;
  virtual std::uint32_t GetProtocolVersion() const = 0;
  virtual bool IsConnected() const = 0;
  virtual Common::Guid GetPeerId() const = 0;
  virtual Common::String GetUserName() const = 0;
  virtual Common::Error Disconnect() = 0;
  virtual Common::Guid GetSessionId() const = 0;
};

using AccessPointPtr = std::shared_ptr<AccessPoint>;

}  // namespace Binding
