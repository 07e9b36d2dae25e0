// Fuzzes the proxy text: it fills the settings or throws the escape error and changes
// nothing, and the environment's text never leaves a proxy it could not read.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/error.h"
#include "core/common/uri/utils.h"
#include "enterprise/installer/installation_files/impl/http_proxy_settings.h"

namespace {

bool Same(const Network::HttpProxySettings& a, const Network::HttpProxySettings& b) {
  return a.host == b.host && a.port == b.port && a.login == b.login && a.password == b.password &&
         a.scheme == b.scheme;
}

// Sets https_proxy to `text` up to its first zero byte (the environment cannot hold one).
// setenv would keep a copy of every value it was ever given, so that millions of runs grow
// the process without end. The environment holds one of two buffers of this program instead:
// each run writes the other one, so the entry that putenv replaces stays readable meanwhile.
void SetHttpsProxy(const std::string& text) {
  // Never destroyed: the environment points into them until the process ends.
  static auto* const buffers = new std::vector<char>[2];
  static std::size_t current = 0;
  current ^= 1;
  std::vector<char>& entry = buffers[current];
  constexpr std::string_view kName = "https_proxy=";
  entry.assign(kName.begin(), kName.end());
  entry.insert(entry.end(), text.c_str(), text.c_str() + std::strlen(text.c_str()) + 1);
  putenv(entry.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // No host before, so that any host after comes from the text.
  const Network::HttpProxySettings preset{"", 8080, "login", "password", "http"};
  Network::HttpProxySettings settings = preset;
  try {
    Network::ParseProxyUrl(text, settings);
    if (!settings.host.empty() && text.find(settings.host) == std::string::npos) std::abort();
  } catch (const Common::Error& error) {
    if (error.GetCode() != Common::kBadPercentEscapeError || !Same(settings, preset)) std::abort();
  }

  SetHttpsProxy(text);
  Network::HttpProxySettings loaded;
  const bool usable = loaded.LoadFromEnvironment();
  if (usable != loaded.IsUsable()) std::abort();
  return 0;
}
