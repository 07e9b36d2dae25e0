// HTTP proxy settings: the environment's proxy text, the registry's proxy key and the traces.
#include "enterprise/installer/installation_files/impl/http_proxy_settings.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "core/common/environment.h"
#include "core/common/error.h"
#include "core/common/string_utils.h"
#include "core/common/trace.h"
#include "core/common/uri/utils.h"
#include "core/include/common/registry/helpers"

namespace Network {
namespace {

constexpr std::int32_t kProxyTraceLevel = 1;

// Narrow texts of at most 4095 bytes, as the proxy's traces have always been cut.
[[gnu::format(printf, 1, 2)]] void TraceProxy(const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Common::String text;
  Common::ConvertUtf8ToUtf16(text, buffer);
  Common::TraceText(kProxyTraceLevel, 0, 0, text.c_str());
}

std::string ReadVariable(const char16_t* name) {
  return Common::Utf16ToUtf8String(Common::ReadEnvironmentVariable(name).c_str());
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The proxy named by a list of entries separated by ';': "https=" wins at once, then the
// last non-empty "http=", then the last entry without '='.
std::string ChooseProxy(const std::string& list) {
  std::string http;
  std::string plain;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = list.find(';', begin);
    const std::string_view entry =
        std::string_view(list).substr(begin, end == std::string::npos ? end : end - begin);
    if (StartsWith(entry, "https=")) return std::string(entry.substr(6));
    if (StartsWith(entry, "http=")) {
      http = entry.substr(5);
    } else if (entry.find('=') == std::string_view::npos) {
      plain = entry;
    }
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return http.empty() ? plain : http;
}

// No proxy at all: the download then connects directly.
void ClearProxy(HttpProxySettings& settings) {
  settings.host.clear();
  settings.login.clear();
  settings.password.clear();
  settings.scheme.clear();
}

constexpr char16_t kRegistryProxyKey[] = u"Software\\Orvanta\\Global\\HttpProxy";

// A value of the proxy key that is missing, of another type or unreadable counts as absent.
bool ReadRegistryNumber(const char16_t* name, std::uint32_t& out) {
  return RegistryReadValue(Common::kRegistryLocalMachine, kRegistryProxyKey, name, out, false)
      .IsSuccess();
}

// Also absent when empty; `out` takes the UTF-8 form otherwise.
bool ReadRegistryText(const char16_t* name, std::string& out) {
  Common::String text;
  if (!RegistryReadValue(Common::kRegistryLocalMachine, kRegistryProxyKey, name, text, false)
           .IsSuccess() ||
      text.empty()) {
    return false;
  }
  out = Common::Utf16ToUtf8String(text.c_str());
  return true;
}

}  // namespace

bool HttpProxySettings::Load() {
  if (!LoadFromEnvironment()) return LoadFromRegistry();
  HttpProxySettings registry;
  if (registry.LoadFromRegistry()) Detail::OverrideWithRegistrySettings(*this, registry);
  return IsUsable();
}

bool HttpProxySettings::LoadFromEnvironment() {
  std::string text = ReadVariable(u"https_proxy");
  if (text.empty()) text = ReadVariable(u"http_proxy");
  if (text.empty()) {
    TraceProxy("HTTP proxy environment variable is not set");
    return false;
  }
  try {
    ParseProxyUrl(ChooseProxy(text), *this);
  } catch (const Common::Error&) {
    // The error names the whole text, password included: it goes nowhere.
    ClearProxy(*this);
    TraceProxy("HTTP proxy environment variable holds an invalid percent escape; no proxy is used");
    return false;
  }
  TraceProxy("Environment variable provided HTTP proxy settings %s:%d", host.c_str(), port);
  return IsUsable();
}

bool HttpProxySettings::LoadFromRegistry() {
  std::uint32_t enabled = 0;
  if (!ReadRegistryNumber(u"Enabled", enabled) || enabled == 0) {
    TraceProxy("HTTP proxy is disabled by Orvanta settings");
    return false;
  }
  TraceProxy("HTTP proxy is enabled by Orvanta settings");
  // The key names a plain HTTP proxy: a scheme the environment gave belongs to its host.
  if (ReadRegistryText(u"Host", host)) scheme.clear();
  std::uint32_t number = 0;
  if (ReadRegistryNumber(u"Port", number) && number != 0) {
    if (number > 0xFFFF) {
      // A port that does not exist names no proxy; wrapping it would name another one.
      ClearProxy(*this);
      TraceProxy(
          "Orvanta settings name the HTTP proxy port %u, which does not exist; no proxy "
          "is used",
          number);
      return false;
    }
    port = static_cast<std::uint16_t>(number);
  }
  TraceProxy("Orvanta provided HTTP proxy settings %s:%d", host.c_str(), port);
  ReadRegistryText(u"Login", login);
  ReadRegistryText(u"Password", password);
  return IsUsable();
}

void ParseProxyUrl(const std::string& text, HttpProxySettings& settings) {
  std::string_view rest(text);
  std::string scheme;
  for (const char* known : {"http", "https"}) {
    if (StartsWith(rest, std::string(known) + "://")) {
      scheme = known;
      rest.remove_prefix(scheme.size() + 3);
      break;
    }
  }
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);

  std::string_view user;
  std::string_view address = rest;
  const std::size_t at = rest.rfind('@');
  if (at != std::string_view::npos) {
    user = rest.substr(0, at);
    address = rest.substr(at + 1);
  }
  if (address.empty()) return;

  // Everything is read before anything is stored, so a bad escape changes nothing.
  const std::size_t colon = user.rfind(':');
  const std::string login = Common::DecodeSymbols(std::string(user.substr(0, colon)));
  const bool hasPassword = colon != std::string_view::npos;
  const std::string password =
      hasPassword ? Common::DecodeSymbols(std::string(user.substr(colon + 1))) : std::string();

  std::string host(address);
  std::uint16_t port = settings.port;
  const std::size_t portColon = address.rfind(':');
  const std::size_t bracket = address.rfind(']');
  if (portColon != std::string_view::npos &&
      (bracket == std::string_view::npos || bracket < portColon)) {
    host = address.substr(0, portColon);
    // Read as atoi reads it: leading white space, a sign, then the digits up to the first
    // other character.
    std::size_t i = portColon + 1;
    while (i < address.size() &&
           (address[i] == ' ' || (address[i] >= '\t' && address[i] <= '\r'))) {
      ++i;
    }
    const bool negative = i < address.size() && address[i] == '-';
    if (i < address.size() && (address[i] == '-' || address[i] == '+')) ++i;
    std::uint32_t value = 0;
    for (; i < address.size() && address[i] >= '0' && address[i] <= '9'; ++i) {
      value = value * 10 + static_cast<std::uint32_t>(address[i] - '0');
      if (value > 0xFFFF) break;
    }
    if (value > 0xFFFF || (negative && value != 0)) {
      // A port that does not exist names no proxy; wrapping it would name another one.
      ClearProxy(settings);
      return;
    }
    port = static_cast<std::uint16_t>(value);
  }

  settings.scheme = scheme;
  settings.host = host;
  settings.port = port;
  settings.login = login;
  if (hasPassword) settings.password = password;
}

namespace Detail {

void OverrideWithRegistrySettings(HttpProxySettings& settings, const HttpProxySettings& registry) {
  bool changed = false;
  auto take = [&changed](auto& field, const auto& value) {
    if (field == value) return;
    field = value;
    changed = true;
  };
  take(settings.host, registry.host);
  take(settings.port, registry.port);
  take(settings.login, registry.login);
  take(settings.password, registry.password);
  take(settings.scheme, registry.scheme);
  if (changed) {
    TraceProxy("System HTTP proxy settings have been overridden by Orvanta. Using %s:%d",
               settings.host.c_str(), settings.port);
  }
}

}  // namespace Detail
}  // namespace Network
