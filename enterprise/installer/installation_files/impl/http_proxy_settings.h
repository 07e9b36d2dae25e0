// The HTTP proxy through which installer downloads connect, from the environment or registry.
#pragma once

// Load fills the settings from the variables https_proxy or http_proxy and from the proxy
// key of the registry store, which wins when it is enabled and names a host; every decision
// is traced at level 1. The web download applies a proxy when the host is not empty and
// credentials when both login and password are. The password appears in no trace.

#include <cstdint>
#include <string>

namespace Network {

struct HttpProxySettings {
  std::string host;  // UTF-8; IPv6 addresses keep their brackets
  std::uint16_t port = 80;
  std::string login;
  std::string password;
  // "http" or "https" when the proxy text named it, else empty (plain HTTP).
  std::string scheme;

  // A host and a port other than 0.
  bool IsUsable() const noexcept { return !host.empty() && port != 0; }

  // The environment, then the registry store on top; true when the result is usable.
  bool Load();
  // Leaves the settings unchanged when neither variable is set. A text that cannot be read
  // (a bad percent escape, a port above 65535) leaves no proxy: the host becomes empty.
  bool LoadFromEnvironment();
  // The key "Software\Orvanta\Global\HttpProxy" of the machine's registry, when its "Enabled"
  // is a DWORD other than 0: its non-empty "Host", "Login" and "Password" and its non-zero
  // "Port" replace their fields; the rest stay. Changes nothing when the key is disabled. A
  // "Port" above 65535 leaves no proxy: the host becomes empty.
  bool LoadFromRegistry();
};

// Fills `settings` from "[scheme://][login[:password]@]host[:port][/]". Throws the
// Common::Error of a bad percent escape in the login or password, changing nothing then.
void ParseProxyUrl(const std::string& text, HttpProxySettings& settings);

namespace Detail {

// Copies each field of the usable `registry` settings that differs into `settings`, and
// traces the override when any did.
void OverrideWithRegistrySettings(HttpProxySettings& settings, const HttpProxySettings& registry);

}  // namespace Detail
}  // namespace Network
